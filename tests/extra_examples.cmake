# SPDX-License-Identifier: LGPL-2.1-or-later
# The example programs, run as a person would run them. They create the recorder
# and read the machine UUID stores, which live under /opt: they get an empty /opt
# of their own.
if(TARGET example-record-widget)
    include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
    foreach(example record-widget machine-report run-commands)
        add_test(NAME example_${example}
            COMMAND ${BRIVON_NSRUN} --tmpfs /opt -- ${CMAKE_CURRENT_SOURCE_DIR}/examples/examples-test
                ${example} $<TARGET_FILE_DIR:brivon-behavior> $<TARGET_FILE_DIR:example-${example}>)
        set_tests_properties(example_${example} PROPERTIES SKIP_RETURN_CODE 77)
    endforeach()
    brivon_gui_test_environment(example_record-widget example_machine-report)
endif()
