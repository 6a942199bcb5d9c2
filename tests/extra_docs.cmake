# SPDX-License-Identifier: LGPL-2.1-or-later
# The API reference builds from the public headers without a single Doxygen
# warning: every class, member, parameter, result and enum value is described.
# It does not depend on how the library is compiled, so the plain configuration
# runs it alone.
if(NOT BRIVON_SANITIZE)
    if(BRIVON_DOXYGEN)
        add_test(NAME api-docs
            COMMAND ${PROJECT_SOURCE_DIR}/doc/check-doc ${BRIVON_DOXYGEN} ${BRIVON_DOXYFILE_CHECK}
                ${PROJECT_BINARY_DIR}/doc/check)
    else()
        add_test(NAME api-docs COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/harness/missing-tool doxygen)
        set_tests_properties(api-docs PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endif()
