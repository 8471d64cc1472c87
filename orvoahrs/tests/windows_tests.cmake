# The estimator's streams through the 32-bit Windows build under Wine,
# compared with the native build's orvoahrs_stream (from ORVO_NATIVE_BUILD_DIR)
# within 1e-9 deg on every sample.
set(ORVO_NATIVE_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/linux" CACHE PATH
    "Native build tree with record_streams and compare_records for the Windows comparison")
add_executable(orvoahrs_stream_win crosscheck/orvoahrs_stream.c)
target_include_directories(orvoahrs_stream_win PRIVATE ${PROJECT_SOURCE_DIR}/orvoahrs)
target_link_libraries(orvoahrs_stream_win PRIVATE orvoahrs)
target_link_options(orvoahrs_stream_win PRIVATE -static)
set_target_properties(orvoahrs_stream_win PROPERTIES OUTPUT_NAME orvoahrs_stream)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(ORVOAHRS_WINDOWS_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  set(ORVOAHRS_WINDOWS_RUNNER env)
endif()
add_test(NAME orvoahrs_crosscheck_wine
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/crosscheck.sh ${ORVOAHRS_WINDOWS_RUNNER}
          $<TARGET_FILE:orvoahrs_stream_win> ${ORVO_NATIVE_BUILD_DIR}/orvoahrs/tests/orvoahrs_stream
          ${CMAKE_CURRENT_BINARY_DIR}/crosscheck 1e-9 ${ORVO_PYTHON})
set_tests_properties(orvoahrs_crosscheck_wine PROPERTIES TIMEOUT 900)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  # In the library's Wine prefix, made and ended by its fixture.
  set_tests_properties(orvoahrs_crosscheck_wine PROPERTIES FIXTURES_REQUIRED orvomath_wine
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-orvomath;TESTBED_WINE_FIXTURE=1")
endif()
