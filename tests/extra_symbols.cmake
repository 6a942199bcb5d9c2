# SPDX-License-Identifier: LGPL-2.1-or-later
# What the shared library exports: SONAME, the runner classes' members, no internals.
add_test(NAME symbols
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/symbols/check-exports $<TARGET_FILE:brivon-usr-behavior>)
