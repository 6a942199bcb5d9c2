# SPDX-License-Identifier: LGPL-2.1-or-later
# Store faults on file systems of the test's own (tmpfs mounts in its private
# mount namespace); the recorder stores the machine UUID under /opt as well.
brivon_add_test(tst_usrbehavior_store NSRUN --tmpfs /opt)
