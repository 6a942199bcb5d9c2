# SPDX-License-Identifier: LGPL-2.1-or-later
# The child program records through the shared library as a host would.
if(NOT TARGET behaviorchild)
    add_executable(behaviorchild behaviorchild.cpp behaviortestutil.h)
    target_link_libraries(behaviorchild PRIVATE brivon-usr-behavior Qt5::Gui)
endif()

# Recorders in child processes store the machine UUID under /opt as well: an empty
# /opt of their own.
brivon_add_test(tst_storequota NSRUN --tmpfs /opt)
target_compile_definitions(tst_storequota PRIVATE BRIVON_CHILD_PATH="$<TARGET_FILE:behaviorchild>")
add_dependencies(tst_storequota behaviorchild)
