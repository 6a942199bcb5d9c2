brivon_add_test(tst_dialogs SOURCES helpers/modalanswer.h)
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_dialogs)
