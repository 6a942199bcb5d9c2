# The move-request tests start a small child program on chosen Qt platforms.
add_executable(brivon-moveprobe helpers/moveprobe.cpp)
target_link_libraries(brivon-moveprobe PRIVATE brivon-usr-behavior-objects)
brivon_add_test(tst_desktopoperation LIBS X11::X11)
target_compile_definitions(tst_desktopoperation PRIVATE
    BRIVON_MOVEPROBE="$<TARGET_FILE:brivon-moveprobe>")
add_dependencies(tst_desktopoperation brivon-moveprobe)
# Two faults of system libraries that the sanitizer run would otherwise report for
# every program that makes native windows: libxkbcommon-x11 passes strndup a length
# beyond the end of its buffer (the strict interceptor flags it), and the xcb GL
# integration plugin, unloaded at exit, leaves an allocation that LSan cannot
# attribute to any module, so no suppression can name it. These tests draw nothing
# with OpenGL.
set_tests_properties(tst_desktopoperation PROPERTIES ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=string_append::intercept_strndup=0;QT_XCB_GL_INTEGRATION=set:none")
