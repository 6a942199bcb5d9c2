# SPDX-License-Identifier: LGPL-2.1-or-later
if(NOT TARGET behaviorchild)
    add_executable(behaviorchild behaviorchild.cpp behaviortestutil.h)
    target_link_libraries(behaviorchild PRIVATE brivon-usr-behavior Qt5::Gui)
endif()

# Its children mount an empty home over the real one; the test itself runs in a
# namespace first, so that a machine without namespaces never gets a child that
# writes into the real home.
brivon_add_test(tst_homedir NSRUN --tmpfs /opt)
target_compile_definitions(tst_homedir PRIVATE BRIVON_CHILD_PATH="$<TARGET_FILE:behaviorchild>")
add_dependencies(tst_homedir behaviorchild)
