# Native unit tests of Nodair's platform-free parts (options, degrees,
# keep-alive timing, case folding). Included from the top level for
# non-Windows builds.
if(ORVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_library(nodair_rules_native STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ascii_case.cpp
    ${CMAKE_CURRENT_LIST_DIR}/camera_attitude.cpp
    ${CMAKE_CURRENT_LIST_DIR}/option_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim_degrees.cpp)
  target_include_directories(nodair_rules_native PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  add_executable(nodair_native_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/ascii_case_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/camera_attitude_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/connection_watch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/option_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/sim_degrees_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keep_alive_test.cpp)
  target_link_libraries(nodair_native_tests PRIVATE nodair_rules_native GTest::gtest GTest::gtest_main)
  gtest_discover_tests(nodair_native_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "nodair.")
endif()
