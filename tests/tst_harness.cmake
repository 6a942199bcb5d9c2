# SPDX-License-Identifier: LGPL-2.1-or-later
set(tst_harness_namespace_NSRUN
    --bind ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/harness-hostname /etc/hostname
    --hide /etc/os-release
    --put /opt/brivon-harness-check/usr/bin/tool ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/harness-hostname)
brivon_add_test(tst_harness NO_DEFAULT SCENARIOS plain namespace)
