# SPDX-License-Identifier: LGPL-2.1-or-later
# The privileged variant runs with a fake graphical front end in place (pkexec, or
# kdesudo when there is no pkexec), and once with no front end at all (sudo itself is then the program; a fake one on PATH).
set(tst_tempscript_frontend_NSRUN
    --put /usr/bin/pkexec ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/tempscript/frontend)
set(tst_tempscript_nofrontend_NSRUN
    --hide /usr/bin/pkexec
    --hide /usr/bin/kdesudo
    --hide /usr/bin/sudo)
set(tst_tempscript_kdesudo_NSRUN
    --hide /usr/bin/pkexec
    --put /usr/bin/kdesudo ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/tempscript/frontend)
# A directory where the front end should be: found, but it cannot be started.
set(tst_tempscript_frontenddir_NSRUN
    --put /usr/bin/pkexec/frontend ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/tempscript/frontend)
brivon_add_test(tst_tempscript SCENARIOS frontend kdesudo nofrontend frontenddir)
