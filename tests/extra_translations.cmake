# SPDX-License-Identifier: LGPL-2.1-or-later
# The committed translation template must hold exactly the library's current texts.
if(BRIVON_LUPDATE)
    string(REPLACE ";" " " lupdate_options "${BRIVON_LUPDATE_OPTIONS}")
    add_test(NAME translation_template
        COMMAND ${CMAKE_COMMAND}
            -DLUPDATE=${BRIVON_LUPDATE}
            "-DOPTIONS=${lupdate_options}"
            -DSOURCES=${PROJECT_SOURCE_DIR}/src
            -DTEMPLATE=${BRIVON_TRANSLATION_TEMPLATE}
            -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/translation-template-check.ts
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_translation_template.cmake)
endif()
