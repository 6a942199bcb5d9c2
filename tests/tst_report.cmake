# SPDX-License-Identifier: LGPL-2.1-or-later
# The report tests compile a stand-in collector script into the program as the
# resource a host would carry; machines with and without a privilege front end, and
# with different boot logs, run as scenarios of their own.
set(report_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/report)
set(tst_report_nofrontend_NSRUN
    --hide /usr/bin/pkexec
    --hide /usr/bin/kdesudo
    --hide /var/log/dmesg)
set(tst_report_frontend_NSRUN
    --put /usr/bin/pkexec ${report_fixtures}/pkexec
    --hide /usr/bin/kdesudo
    --put /var/log/dmesg ${report_fixtures}/dmesg-boot)
set(tst_report_bootlognothing_NSRUN
    --hide /usr/bin/pkexec
    --hide /usr/bin/kdesudo
    --put /var/log/dmesg ${report_fixtures}/dmesg-nothing)
brivon_add_test(tst_report NO_DEFAULT
    SOURCES report/collector.qrc helpers/modalanswer.h
    SCENARIOS nofrontend frontend bootlognothing)
set_target_properties(tst_report PROPERTIES AUTORCC ON)
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_report:nofrontend tst_report:frontend tst_report:bootlognothing)
