# The test kit: header-only helpers for the tests, the cross-build
# comparison, the fuzz harness and the benchmarks (the record's field table,
# the head-stream generator, readings of a known attitude on the Euler
# matrices of ../euler). Not part of the library and never installed.
# Include after orvomath/.
if(NOT TARGET orvo_testkit)
  add_library(orvo_testkit INTERFACE)
  target_include_directories(orvo_testkit INTERFACE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../euler
                             $<TARGET_PROPERTY:orvomath_static,INTERFACE_INCLUDE_DIRECTORIES>)
endif()
