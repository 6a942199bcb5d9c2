# SPDX-License-Identifier: LGPL-2.1-or-later
# The counter command type runs for hours, so it runs in a child program that the
# test ends after its first emissions.
add_executable(brivon-test-optcommand-counter helpers/optcommand_counter.cpp)
target_link_libraries(brivon-test-optcommand-counter PRIVATE brivon-usr-behavior-objects)
brivon_add_test(tst_optcommand)
add_dependencies(tst_optcommand brivon-test-optcommand-counter)
target_compile_definitions(tst_optcommand PRIVATE
    BRIVON_COUNTER_CHILD="$<TARGET_FILE:brivon-test-optcommand-counter>")
