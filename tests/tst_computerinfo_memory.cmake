# SPDX-License-Identifier: LGPL-2.1-or-later
# "meminfo" reads a fixture mounted over /proc/meminfo.
set(tst_computerinfo_memory_meminfo_NSRUN
    --bind ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/memory/meminfo /proc/meminfo)
# "partial" mounts a meminfo that lacks some of the lines.
set(tst_computerinfo_memory_partial_NSRUN
    --bind ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/memory/meminfo-partial /proc/meminfo)
brivon_add_test(tst_computerinfo_memory NO_DEFAULT SCENARIOS plain meminfo partial)
