# SPDX-License-Identifier: LGPL-2.1-or-later
# The brivon-behavior commands that show and manage the store and the switches.
# The system-wide switch is put in place per run through nsrun, inside a
# namespace of the test's own with an empty /opt.
brivon_add_test(tst_storecommands NSRUN --tmpfs /opt)
target_compile_definitions(tst_storecommands PRIVATE BRIVON_HOST_PATH="$<TARGET_FILE:brivon-behavior>")
add_dependencies(tst_storecommands brivon-behavior)
