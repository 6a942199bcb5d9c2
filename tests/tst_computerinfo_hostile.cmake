# SPDX-License-Identifier: LGPL-2.1-or-later
include(${CMAKE_CURRENT_SOURCE_DIR}/computerinfo/probe.cmake)
brivon_add_computerinfo_test(tst_computerinfo_hostile)
