# SPDX-License-Identifier: LGPL-2.1-or-later
# The move-request tests start a small child program on chosen Qt platforms.
add_executable(brivon-moveprobe helpers/moveprobe.cpp)
target_link_libraries(brivon-moveprobe PRIVATE brivon-usr-behavior-objects)
brivon_add_test(tst_desktopoperation LIBS X11::X11)
target_compile_definitions(tst_desktopoperation PRIVATE
    BRIVON_MOVEPROBE="$<TARGET_FILE:brivon-moveprobe>")
add_dependencies(tst_desktopoperation brivon-moveprobe)
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_desktopoperation)
