# SPDX-License-Identifier: LGPL-2.1-or-later
# "plain" parses and builds with fake tools; "cached" checks the one-time choice on this
# machine; "threads" builds it from several threads at once; "kirin" is a UOS machine with
# a Kirin processor.
set(tst_computerinfo_audio_kirin_NSRUN
    --put /etc/os-release ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/audio/os-release-uos
    --hide /etc/lsb-release
    --bind ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/audio/cpuinfo-kirin /proc/cpuinfo)
brivon_add_test(tst_computerinfo_audio NO_DEFAULT SCENARIOS plain cached threads kirin)
