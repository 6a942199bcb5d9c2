# SPDX-License-Identifier: LGPL-2.1-or-later
# The host gathers the machine UUID, which it also stores under /opt: give it an
# empty /opt of its own.
brivon_add_test(tst_usrbehavior_host NSRUN --tmpfs /opt)
target_compile_definitions(tst_usrbehavior_host PRIVATE BRIVON_HOST_PATH="$<TARGET_FILE:brivon-behavior>")
add_dependencies(tst_usrbehavior_host brivon-behavior)
# Two cases run the host with --gui on the shared X server.
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_usrbehavior_host)
