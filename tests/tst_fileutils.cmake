# SPDX-License-Identifier: LGPL-2.1-or-later
# A small program of its own shows the path rule with and without an application object.
add_executable(fileutils_probe helpers/fileutils_probe.cpp)
target_link_libraries(fileutils_probe PRIVATE brivon-usr-behavior-objects)
brivon_add_test(tst_fileutils)
target_compile_definitions(tst_fileutils PRIVATE BRIVON_FILEUTILS_PROBE="$<TARGET_FILE:fileutils_probe>")
add_dependencies(tst_fileutils fileutils_probe)
