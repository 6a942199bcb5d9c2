# SPDX-License-Identifier: LGPL-2.1-or-later
brivon_add_test(tst_translations SOURCES helpers/modalanswer.h)
target_compile_definitions(tst_translations PRIVATE
    BRIVON_TRANSLATION_TEMPLATE="${BRIVON_TRANSLATION_TEMPLATE}"
    BRIVON_TRANSLATIONS_SOURCE_DIR="${PROJECT_SOURCE_DIR}/translations"
    BRIVON_TRANSLATIONS_BUILD_DIR="${BRIVON_TRANSLATIONS_BUILD_DIR}")
add_dependencies(tst_translations brivon-translations)
include(${CMAKE_CURRENT_SOURCE_DIR}/helpers/guitestenv.cmake)
brivon_gui_test_environment(tst_translations)
