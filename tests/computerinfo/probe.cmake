# SPDX-License-Identifier: LGPL-2.1-or-later
# The probe child program shared by the ComputerInfo tests (tests/computerinfo/).
if(NOT TARGET computerinfo-probe)
    add_executable(computerinfo-probe ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
    target_link_libraries(computerinfo-probe PRIVATE brivon-usr-behavior-objects)
endif()

# brivon_add_computerinfo_test(NAME): a test program that runs the probe.
function(brivon_add_computerinfo_test name)
    brivon_add_test(${name} SOURCES computerinfo/probeclient.cpp ${ARGN})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/computerinfo)
    target_compile_definitions(${name} PRIVATE
        BRIVON_PROBE_PATH="$<TARGET_FILE:computerinfo-probe>")
    add_dependencies(${name} computerinfo-probe)
endfunction()
