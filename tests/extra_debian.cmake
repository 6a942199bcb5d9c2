# SPDX-License-Identifier: LGPL-2.1-or-later
# The Debian packages, built from a clean clone of the checked-out commit, and a
# consumer built against them. The package build does not depend on how this
# tree is compiled, so only the plain configuration runs it.
if(NOT BRIVON_SANITIZE)
    find_program(BRIVON_DPKG_BUILDPACKAGE dpkg-buildpackage)
    find_program(BRIVON_DH dh)
    find_program(BRIVON_LINTIAN lintian)
    if(BRIVON_DPKG_BUILDPACKAGE AND BRIVON_DH AND BRIVON_LINTIAN AND BRIVON_DOXYGEN)
        add_test(NAME debian-packages
            COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian-package-test ${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_SOURCE_DIR}/packaging ${CMAKE_CURRENT_BINARY_DIR}/debian-work
                ${CMAKE_CXX_COMPILER} "${BRIVON_CROSS_DEB_ARCH}" "${CMAKE_TOOLCHAIN_FILE}")
        set_tests_properties(debian-packages PROPERTIES TIMEOUT 900)
        if(CMAKE_CROSSCOMPILING)
            set_tests_properties(debian-packages PROPERTIES
                ENVIRONMENT "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
        endif()
    else()
        add_test(NAME debian-packages COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/harness/missing-tool
            dpkg-buildpackage debhelper lintian doxygen)
        set_tests_properties(debian-packages PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endif()
