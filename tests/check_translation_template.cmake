# SPDX-License-Identifier: LGPL-2.1-or-later
# cmake -DLUPDATE=... -DOPTIONS='<blank-separated>' -DSOURCES=... -DTEMPLATE=... -DSCRATCH=... -P this
# Fails when the committed translation template differs from what lupdate makes of
# the sources now, that is when a text was added or changed without refreshing it.
file(REMOVE ${SCRATCH})
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
execute_process(COMMAND ${LUPDATE} ${options} ${SOURCES} -ts ${SCRATCH} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH} ${TEMPLATE}
    RESULT_VARIABLE differs)
if(differs)
    execute_process(COMMAND diff -u ${TEMPLATE} ${SCRATCH})
    message(FATAL_ERROR "translations/brivon-usr-behavior.ts is out of date: "
        "build the target brivon-translation-template and commit the result")
endif()
