# SPDX-License-Identifier: LGPL-2.1-or-later
# The child program of the recorder tests: a fresh process, hence a fresh manager,
# per case, built against the shared library as a host would be.
if(NOT TARGET behaviorchild)
    add_executable(behaviorchild behaviorchild.cpp behaviortestutil.h)
    target_link_libraries(behaviorchild PRIVATE brivon-usr-behavior Qt5::Gui)
endif()

# The recorder gathers the machine UUID, which it also stores under /opt: give it
# an empty /opt of its own.
brivon_add_test(tst_usrbehavior_manager NSRUN --tmpfs /opt)
target_compile_definitions(tst_usrbehavior_manager PRIVATE BRIVON_CHILD_PATH="$<TARGET_FILE:behaviorchild>")
add_dependencies(tst_usrbehavior_manager behaviorchild)
