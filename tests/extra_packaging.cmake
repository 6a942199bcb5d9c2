# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the library into a temporary prefix and builds and runs a consumer
# against it through the CMake package and through pkg-config; compiles each
# public header and the README's snippets with strict switches. A sanitized
# library needs a sanitized consumer, so the consumer gets the same flags.
set(brivon_consumer_flags "")
if(BRIVON_SANITIZE)
    set(brivon_consumer_flags "-fsanitize=address,undefined -fno-omit-frame-pointer")
endif()
add_test(NAME packaging
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/packaging-test
        ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/packaging
        ${CMAKE_CURRENT_BINARY_DIR}/packaging-work ${CMAKE_CXX_COMPILER} "${brivon_consumer_flags}"
        ${PROJECT_SOURCE_DIR}/README.md "${CMAKE_TOOLCHAIN_FILE}")
if(CMAKE_CROSSCOMPILING)
    # The toolchain file points pkg-config at the target's package files.
    set_tests_properties(packaging PROPERTIES ENVIRONMENT "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
endif()
