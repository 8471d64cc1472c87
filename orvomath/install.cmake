# What `cmake --install` and the packages lay out for the library.
if(WIN32)
  # The Windows zip's Orvomath/ folder: the DLL, the header and an import
  # library in Microsoft's short format, which link.exe takes with /SAFESEH
  # (the GNU one holds objects without safe exception handler tables).
  orvo_optional_tools(ORVO_MSVC_IMPORT "orvomath.lib for Microsoft's linker (Windows zip)"
    ORVO_LLVM_DLLTOOL llvm-dlltool)
  install(TARGETS orvomath RUNTIME DESTINATION Orvomath)
  install(FILES ${ORVO_PUBLIC_INCLUDE_DIR}/orvomath.h DESTINATION Orvomath)
  if(ORVO_MSVC_IMPORT)
    set(ORVO_MSVC_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/msvc/orvomath.lib)
    add_custom_command(OUTPUT ${ORVO_MSVC_IMPORT_LIB}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/msvc
      COMMAND ${ORVO_LLVM_DLLTOOL} -m i386 -d ${CMAKE_CURRENT_SOURCE_DIR}/orvomath.def -l ${ORVO_MSVC_IMPORT_LIB}
      DEPENDS orvomath.def
      COMMENT "orvomath.lib for Microsoft's linker")
    add_custom_target(orvomath_msvc_import ALL DEPENDS ${ORVO_MSVC_IMPORT_LIB})
    install(FILES ${ORVO_MSVC_IMPORT_LIB} DESTINATION Orvomath)
  endif()
  return()
endif()

# Linux: liborvomath.so.1.0.0 with its SONAME link in the runtime component,
# the header, the .so link, pkg-config and CMake package files in dev.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(ORVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvomath)

install(TARGETS orvomath EXPORT orvomathTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${ORVO_PUBLIC_INCLUDE_DIR}/orvomath.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

install(EXPORT orvomathTargets NAMESPACE orvomath:: DESTINATION ${ORVO_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(orvomathConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/orvomathConfig.cmake
  INSTALL_DESTINATION ${ORVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/orvomathConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvomathConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/orvomathConfigVersion.cmake
  DESTINATION ${ORVO_CMAKE_DIR} COMPONENT dev)

# orvomath.pc names the prefix it is installed under (`--prefix`, or /usr in
# the packages), so it is written at install time, one copy per prefix.
install(CODE "
  set(ORVO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(ORVO_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(ORVO_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(ORVO_PC_VERSION \"${PROJECT_VERSION}\")
  string(MAKE_C_IDENTIFIER \"\${CMAKE_INSTALL_PREFIX}\" ORVO_PC_KEY)
  set(ORVO_PC_FILE \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/\${ORVO_PC_KEY}/orvomath.pc\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/orvomath.pc.in\" \"\${ORVO_PC_FILE}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
       FILES \"\${ORVO_PC_FILE}\")
" COMPONENT dev)
