# SPDX-License-Identifier: LGPL-2.1-or-later
# The manual page and the bash completion of brivon-behavior.
set(brivon_tool_dir $<TARGET_FILE_DIR:brivon-behavior>)
add_test(NAME brivon_behavior_manpage
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/manpage-test
        ${CMAKE_BINARY_DIR}/tools/brivon-behavior/brivon-behavior.1 $<TARGET_FILE:brivon-behavior>)
add_test(NAME brivon_behavior_completion
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/completion-test
        ${PROJECT_SOURCE_DIR}/tools/brivon-behavior/doc/brivon-behavior.bash-completion
        ${brivon_tool_dir})
