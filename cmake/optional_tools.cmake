# Tools that only some parts of the build need (Mono, clang and lld, node,
# lintian, the Arduino tools ...). A missing one leaves its part out with one
# configure line instead of failing the configure; the list of parts left
# out is written to parts-off.txt in the build folder, which scripts/test.sh
# turns into a failure (it installs every tool first).

# Leaves PART out for REASON.
function(orvo_part_off part reason)
  message(STATUS "${part}: off, ${reason} (scripts/install-deps.sh all)")
  set_property(GLOBAL APPEND PROPERTY ORVO_PARTS_OFF "${part}: off, ${reason}")
endfunction()

# orvo_optional_tools(OUT "part" VAR names [VAR names ...]): finds each tool
# (names separated by |) into its cache variable VAR; OUT is ON when all
# are found, else OFF and PART is reported off.
function(orvo_optional_tools out part)
  set(args ${ARGN})
  set(missing)
  while(args)
    list(POP_FRONT args var names)
    string(REPLACE "|" ";" names "${names}")
    find_program(${var} NAMES ${names})
    if(NOT ${var})
      list(GET names 0 first)
      list(APPEND missing ${first})
    endif()
  endwhile()
  if(missing)
    list(JOIN missing ", " missing)
    orvo_part_off("${part}" "${missing} not found")
    set(${out} OFF PARENT_SCOPE)
  else()
    set(${out} ON PARENT_SCOPE)
  endif()
endfunction()

# Writes the parts left out (one a line; empty when none) for scripts/test.sh.
function(orvo_write_parts_off)
  get_property(parts GLOBAL PROPERTY ORVO_PARTS_OFF)
  list(JOIN parts "\n" text)
  if(text)
    string(APPEND text "\n")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/parts-off.txt "${text}")
endfunction()
