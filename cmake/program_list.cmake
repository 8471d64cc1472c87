# programs.txt in the build directory: the programs the build makes, one
# "NAME|FILE|GUI" a line (GUI 1 for the Windows GUI subsystem), found by
# walking every directory's targets once the whole tree is configured. A
# program is an executable target other than test and sample code: not
# defined under a tests/ or testbed/ folder or in examples/ (the C
# examples, which print a fixed walk-through that the README quotes), not
# built only from sources in a tests/ folder, and not linked with
# GoogleTest. Each answers --help and --version
# (testbed/first_run/answers_check.py).
function(orvo_collect_programs dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(source_dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source_dir})
    if("/${where}/" MATCHES "/(tests|testbed)/" OR "${where}/" MATCHES "^examples/")
      continue()
    endif()
    get_target_property(libraries ${t} LINK_LIBRARIES)
    if(libraries MATCHES "(^|;)(GTest::|gtest|gmock)")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    set(outside_tests FALSE)
    foreach(s IN LISTS sources)
      if(NOT "/${s}" MATCHES "/tests/")
        set(outside_tests TRUE)
      endif()
    endforeach()
    get_target_property(gui ${t} WIN32_EXECUTABLE)
    if(outside_tests)
      list(APPEND found "${t}|$<TARGET_FILE:${t}>|$<BOOL:${gui}>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    orvo_collect_programs(${d} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(orvo_write_program_list)
  set(programs)
  orvo_collect_programs(${CMAKE_SOURCE_DIR} programs)
  list(JOIN programs "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/programs.txt CONTENT "${text}\n")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvo_write_program_list)
