# The test bed's Wine prefixes and app folders, for every test folder that
# runs Windows programs (orvomath/tests included, which asks for them here).

# Time limits of the prefix fixtures (s): a first boot takes about 30 s on an
# idle machine; these leave room for a loaded two-core one.
set(TESTBED_PREFIX_SETUP_TIMEOUT 1500)
set(TESTBED_PREFIX_TEARDOWN_TIMEOUT 300)
set(TESTBED_PREFIX_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh)

# testbed_wine_prefix(NAME PREFIX_DIR [SCRIPT script [ARGS...]])
# Adds the tests NAME_wine_prefix_setup and NAME_wine_prefix_teardown, the
# fixture NAME_wine, and sets NAME_WINE_ENV (a cache variable, so every
# folder sees it) to the environment of a test in that prefix. SCRIPT replaces wine_prefix.sh (it
# takes "setup PREFIX ARGS..." and "teardown PREFIX").
function(testbed_wine_prefix name prefix)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCRIPT" "ARGS")
  set(script ${TESTBED_PREFIX_SCRIPT})
  if(arg_SCRIPT)
    set(script ${arg_SCRIPT})
  endif()
  add_test(NAME ${name}_wine_prefix_setup COMMAND ${script} setup ${prefix} ${arg_ARGS})
  add_test(NAME ${name}_wine_prefix_teardown COMMAND ${script} teardown ${prefix})
  set_tests_properties(${name}_wine_prefix_setup PROPERTIES
    FIXTURES_SETUP ${name}_wine TIMEOUT ${TESTBED_PREFIX_SETUP_TIMEOUT})
  set_tests_properties(${name}_wine_prefix_teardown PROPERTIES
    FIXTURES_CLEANUP ${name}_wine TIMEOUT ${TESTBED_PREFIX_TEARDOWN_TIMEOUT})
  # Also for tests in other folders that use the same fixture.
  set(${name}_WINE_ENV "WINEPREFIX=${prefix};WINEARCH=win32;WINEDEBUG=-all;TESTBED_WINE_FIXTURE=1"
      CACHE INTERNAL "Environment of a test in the ${name}_wine fixture's prefix")
endfunction()

# testbed_app_folder(TARGET DIR ITEM...)
# A target (built by default) that lays out DIR: each ITEM is
# "DEPENDENCY|SOURCE|NAME", the file SOURCE copied to DIR/NAME whenever it or
# the target or file DEPENDENCY changes.
function(testbed_app_folder target dir)
  set(copies)
  foreach(item ${ARGN})
    string(REPLACE "|" ";" fields "${item}")
    list(GET fields 0 dependency)
    list(GET fields 1 source)
    list(GET fields 2 name)
    add_custom_command(OUTPUT "${dir}/${name}"
      COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${dir}/${name}"
      DEPENDS ${dependency} "${source}" VERBATIM)
    list(APPEND copies "${dir}/${name}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${copies})
endfunction()
