# orvomath.dll exports the nine names undecorated.
add_test(NAME orvomath_dll_exports
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh $<TARGET_FILE:orvomath> dll)
