# SPDX-License-Identifier: LGPL-2.1-or-later
# The host that a test kills, or lets exit, while a child of its own still runs.
add_executable(brivon-test-childprocess-host helpers/childprocess_host.cpp)
target_link_libraries(brivon-test-childprocess-host PRIVATE brivon-usr-behavior-objects)
brivon_add_test(tst_childprocess)
add_dependencies(tst_childprocess brivon-test-childprocess-host)
target_compile_definitions(tst_childprocess PRIVATE
    BRIVON_CHILD_HOST="$<TARGET_FILE:brivon-test-childprocess-host>")
