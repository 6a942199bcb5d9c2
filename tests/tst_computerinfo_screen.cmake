# SPDX-License-Identifier: LGPL-2.1-or-later
brivon_add_test(tst_computerinfo_screen)
# "workarea" sets the root window's work area, which every client of the X server sees,
# so it runs under an X server of its own.
add_test(NAME tst_computerinfo_screen:workarea
    COMMAND xvfb-run --auto-servernum "--server-args=-screen 0 1280x1024x24 -nolisten tcp"
        $<TARGET_FILE:tst_computerinfo_screen>)
set_tests_properties(tst_computerinfo_screen:workarea PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORMTHEME=;BRIVON_SCENARIO=workarea")
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_computerinfo_screen tst_computerinfo_screen:workarea)
