# SPDX-License-Identifier: LGPL-2.1-or-later
# The recorder stores the machine UUID under /opt as well: an empty /opt of its own.
brivon_add_test(tst_usrbehavior_recorder NSRUN --tmpfs /opt)
