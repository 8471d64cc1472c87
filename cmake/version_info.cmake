# VERSIONINFO resources for the Windows binaries: file and product version
# from project(), product name and description per binary. FILEOS is
# VOS_NT_WINDOWS32; FILETYPE is VFT_APP (1) or VFT_DLL (2).
set(ORVO_VERSION_INFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_info.rc.in)

function(orvo_version_info target product description)
  set(ORVO_RC_TARGET ${target})
  set(ORVO_RC_PRODUCT "${product}")
  set(ORVO_RC_DESCRIPTION "${description}")
  string(REPLACE "." "," ORVO_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ORVO_RC_FILE_TYPE 0x1)
  else()
    set(ORVO_RC_FILE_TYPE 0x2)
  endif()
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${ORVO_VERSION_INFO_TEMPLATE} ${stage} @ONLY)
  # The file names come from the target, through generator expressions.
  file(GENERATE OUTPUT ${rc} INPUT ${stage})
  target_sources(${target} PRIVATE ${rc})
endfunction()
