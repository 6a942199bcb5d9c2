# SPDX-License-Identifier: LGPL-2.1-or-later
if(NOT TARGET behaviorchild)
    add_executable(behaviorchild behaviorchild.cpp behaviortestutil.h)
    target_link_libraries(behaviorchild PRIVATE brivon-usr-behavior Qt5::Gui)
endif()

# Recording children store the machine UUID under /opt as well: an empty /opt of
# their own. The system-wide switch is put in place per child through nsrun.
brivon_add_test(tst_recordingswitch NSRUN --tmpfs /opt)
target_compile_definitions(tst_recordingswitch PRIVATE BRIVON_CHILD_PATH="$<TARGET_FILE:behaviorchild>")
add_dependencies(tst_recordingswitch behaviorchild)
