# SPDX-License-Identifier: LGPL-2.1-or-later
brivon_add_test(tst_dialogs SOURCES helpers/modalanswer.h LIBS X11::X11)
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_dialogs)
