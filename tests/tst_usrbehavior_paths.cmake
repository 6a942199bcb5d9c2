# SPDX-License-Identifier: LGPL-2.1-or-later
brivon_add_test(tst_usrbehavior_paths NO_DEFAULT SCENARIOS defaults moved late settings)
