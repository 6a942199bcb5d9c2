# SPDX-License-Identifier: LGPL-2.1-or-later
# brivon_gui_test_environment(TEST...)
#
# Two faults of system libraries that the sanitizer run would otherwise report for
# every test program that makes native windows: libxkbcommon-x11 passes strndup a
# length beyond the end of its buffer (the strict interceptor flags it), and the xcb
# GL integration plugin, unloaded at exit, leaves an allocation that LSan cannot
# attribute to any module, so no suppression can name it. The tests draw nothing
# with OpenGL. The tests also take turns on the one X server they share.
function(brivon_gui_test_environment)
    foreach(t IN LISTS ARGN)
        set_tests_properties(${t} PROPERTIES ENVIRONMENT_MODIFICATION
            "ASAN_OPTIONS=string_append::intercept_strndup=0;QT_XCB_GL_INTEGRATION=set:none"
            # Windows, pop-ups and pointer grabs of one test must not meet another's
            # on the shared X server.
            RESOURCE_LOCK shared-x-server)
    endforeach()
endfunction()
