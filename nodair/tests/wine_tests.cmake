# Nodair under Wine: test tools, the prefix fixture and the tests.
set(NODAIR_TESTS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set(NODAIR_UTILITY_DIR ${CMAKE_CURRENT_BINARY_DIR}/utility)

add_executable(nodair_run tests/tools/nodair_run.cpp)
target_link_options(nodair_run PRIVATE -municode -static)

add_executable(utility_probe tests/tools/utility_probe.cpp)
target_link_libraries(utility_probe PRIVATE nodair_parts nodair_standin_support)
target_link_options(utility_probe PRIVATE -static)

# The maker's utility stand-in, also under a name in capitals and a near name.
add_executable(nodair_utility_sleeper WIN32 standins/utility_sleeper.cpp)
target_link_libraries(nodair_utility_sleeper PRIVATE nodair_standin_support)
target_link_options(nodair_utility_sleeper PRIVATE -static)
set_target_properties(nodair_utility_sleeper PROPERTIES
  OUTPUT_NAME Halvex RUNTIME_OUTPUT_DIRECTORY ${NODAIR_UTILITY_DIR}/plain)
add_custom_command(TARGET nodair_utility_sleeper POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NODAIR_UTILITY_DIR}/upper ${NODAIR_UTILITY_DIR}/old
          ${NODAIR_UTILITY_DIR}/second
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:nodair_utility_sleeper> ${NODAIR_UTILITY_DIR}/upper/HALVEX.EXE
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:nodair_utility_sleeper> ${NODAIR_UTILITY_DIR}/old/Halvex.exe.old
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:nodair_utility_sleeper> ${NODAIR_UTILITY_DIR}/second/Halvex.exe)

# --- tests under Wine: one fresh prefix per run, booted by a fixture ---
set(NODAIR_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(NODAIR_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-nodair)
set(NODAIR_WORK ${CMAKE_CURRENT_BINARY_DIR}/test-work)
set(NODAIR_WINE_ENV WINEPREFIX=${NODAIR_PREFIX} WINEARCH=win32 WINEDEBUG=-all)

add_test(NAME nodair_wine_prefix_setup COMMAND ${NODAIR_TESTS_DIR}/wine_prefix.sh setup ${NODAIR_PREFIX})
add_test(NAME nodair_wine_prefix_teardown COMMAND ${NODAIR_TESTS_DIR}/wine_prefix.sh teardown ${NODAIR_PREFIX})
set_tests_properties(nodair_wine_prefix_setup PROPERTIES FIXTURES_SETUP nodair_wine TIMEOUT 300)
set_tests_properties(nodair_wine_prefix_teardown PROPERTIES FIXTURES_CLEANUP nodair_wine)

# Tests that start utility stand-ins, or would be misled by another test's,
# hold the process list.
function(nodair_wine_test name uses_process_list)
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED nodair_wine ENVIRONMENT "${NODAIR_WINE_ENV}" TIMEOUT 180)
  if(uses_process_list)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK nodair_process_list)
  endif()
endfunction()

# Binary interface of the stand-ins and of the program (no Wine needed).
add_test(NAME nodair_binary_interface COMMAND ${NODAIR_TESTS_DIR}/check_pe.sh ${NODAIR_APP_DIR})

add_test(NAME nodair_binds_through_manifest
  COMMAND ${NODAIR_TESTS_DIR}/binding_test.sh ${NODAIR_WINE_RUN} ${NODAIR_APP_DIR}
          $<TARGET_FILE_DIR:nodair_run> ${NODAIR_WORK}/binding)
nodair_wine_test(nodair_binds_through_manifest FALSE)

# Utility detection against real processes of the prefix.
function(nodair_windows_path out path)
  string(REPLACE "/" "\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
nodair_windows_path(utility_plain ${NODAIR_UTILITY_DIR}/plain/Halvex.exe)
nodair_windows_path(utility_upper ${NODAIR_UTILITY_DIR}/upper/HALVEX.EXE)
nodair_windows_path(utility_old ${NODAIR_UTILITY_DIR}/old/Halvex.exe.old)
nodair_windows_path(utility_second ${NODAIR_UTILITY_DIR}/second/Halvex.exe)
foreach(case
    "running_utility|found 1|${utility_plain}"
    "running_utility_in_capitals|found 1|${utility_upper}"
    "near_name_not_taken|found none|${utility_old}"
    "no_utility|found none|"
    "near_name_beside_utility|found 2|${utility_old};${utility_plain}")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(SUBLIST fields 2 -1 programs)
  add_test(NAME nodair_utility_${name} COMMAND utility_probe find ${programs})
  set_tests_properties(nodair_utility_${name} PROPERTIES PASS_REGULAR_EXPRESSION "^${expected}\n")
  nodair_wine_test(nodair_utility_${name} TRUE)
endforeach()
# Two utilities: the one the process list gives first is returned.
add_test(NAME nodair_utility_first_of_two COMMAND utility_probe find ${utility_plain} ${utility_second})
set_tests_properties(nodair_utility_first_of_two PROPERTIES
  PASS_REGULAR_EXPRESSION "^found 1\nlisted_first 1\n|^found 2\nlisted_first 2\n")
nodair_wine_test(nodair_utility_first_of_two TRUE)
# List growth, search order and handles, against a made-up process list.
add_test(NAME nodair_utility_list_growth COMMAND utility_probe fake)
nodair_wine_test(nodair_utility_list_growth FALSE)

# End to end: each scenario with its expected call log.
foreach(scenario
    sim_absent_twice camera_values keys_and_options headset_retry toggle_twice recenter exceptions
    keepalive_30s keepalive_wrap keepalive_early_boot keepalive_never all_messages all_messages_noconsole)
  add_test(NAME nodair_scenario_${scenario}
    COMMAND ${NODAIR_TESTS_DIR}/run_scenario.sh ${NODAIR_WINE_RUN} ${NODAIR_APP_DIR}
            $<TARGET_FILE_DIR:nodair_run> ${NODAIR_UTILITY_DIR} ${NODAIR_WORK}/${scenario}
            ${NODAIR_TESTS_DIR}/scenarios/${scenario}.scenario ${NODAIR_TESTS_DIR}/scenarios/${scenario}.log)
  # Every scenario may build the failed menu, which reads the process list.
  nodair_wine_test(nodair_scenario_${scenario} TRUE)
endforeach()

add_test(NAME nodair_console_messages
  COMMAND ${NODAIR_TESTS_DIR}/console_test.sh ${NODAIR_WINE_RUN} ${NODAIR_APP_DIR} ${NODAIR_UTILITY_DIR}
          ${NODAIR_WORK}/console ${NODAIR_TESTS_DIR}/scenarios/all_messages.scenario
          ${NODAIR_TESTS_DIR}/scenarios/all_messages.console)
nodair_wine_test(nodair_console_messages TRUE)

# Soak: 100,000 cycles on the virtual clock across the tick wrap, retries,
# toggles, handles and memory; bad command lines.
add_test(NAME nodair_soak
  COMMAND ${NODAIR_TESTS_DIR}/soak/soak_test.sh ${NODAIR_WINE_RUN} ${NODAIR_APP_DIR}
          $<TARGET_FILE_DIR:nodair_run> ${NODAIR_UTILITY_DIR} ${NODAIR_WORK}/soak)
nodair_wine_test(nodair_soak TRUE)
foreach(case latin1_limits long_keys many_options empty_and_quoted no_arguments)
  add_test(NAME nodair_command_line_${case}
    COMMAND ${NODAIR_TESTS_DIR}/soak/command_line_test.sh ${case} ${NODAIR_WINE_RUN} ${NODAIR_APP_DIR}
            $<TARGET_FILE_DIR:nodair_run> ${NODAIR_WORK}/command_line_${case})
  nodair_wine_test(nodair_command_line_${case} FALSE)
endforeach()
