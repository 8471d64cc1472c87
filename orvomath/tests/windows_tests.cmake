# orvomath.dll exports the nine names undecorated.
add_test(NAME orvomath_dll_exports
  COMMAND ${ORVO_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.py $<TARGET_FILE:orvomath> dll)

# The same sample streams through orvomath.dll under Wine and through the
# native build, compared record by record. The native record_streams and
# compare_records come from ORVO_NATIVE_BUILD_DIR; the test fails if they
# are missing.
set(ORVO_NATIVE_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/linux" CACHE PATH
    "Native build tree with record_streams and compare_records for the Windows comparison")
add_executable(record_streams_win crosscheck/record_streams.cpp)
target_link_libraries(record_streams_win PRIVATE orvo_testkit)
target_link_options(record_streams_win PRIVATE -static)
# It loads orvomath.dll with LoadLibrary: build it beside the DLL.
set_target_properties(record_streams_win PROPERTIES
  OUTPUT_NAME record_streams
  RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:orvomath>)
add_dependencies(record_streams_win orvomath)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(ORVO_WINDOWS_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  set(ORVO_WINDOWS_RUNNER env)
endif()
add_test(NAME orvomath_crosscheck_wine
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/crosscheck.sh ${ORVO_WINDOWS_RUNNER}
          $<TARGET_FILE:record_streams_win> ${ORVO_NATIVE_BUILD_DIR} ${CMAKE_CURRENT_BINARY_DIR}/crosscheck)
set_tests_properties(orvomath_crosscheck_wine PROPERTIES TIMEOUT 900)
if(CMAKE_CROSSCOMPILING_EMULATOR AND COMMAND testbed_wine_prefix)
  # In a Wine prefix of its own, made and ended by the test bed's fixture.
  testbed_wine_prefix(orvomath ${CMAKE_BINARY_DIR}/wineprefix-orvomath)
  set_tests_properties(orvomath_crosscheck_wine PROPERTIES
    FIXTURES_REQUIRED orvomath_wine ENVIRONMENT "${orvomath_WINE_ENV}")
endif()
