# SPDX-License-Identifier: LGPL-2.1-or-later
# Every fuzz target once over its seed corpus (the short version of scripts/fuzz),
# built with clang in a directory of this build's own.
add_test(NAME fuzz_seeds COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz --seeds)
set_tests_properties(fuzz_seeds PROPERTIES
    ENVIRONMENT "BRIVON_FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz"
    SKIP_RETURN_CODE 77
    TIMEOUT 1200)
