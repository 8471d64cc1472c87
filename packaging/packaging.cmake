# Release packages, built by CPack from the install rules:
#   Linux:   liborvomath1 (the shared library), liborvomath-dev (header,
#            .so link, pkg-config and CMake files), liborvocaller1 (the
#            caller core's C library) and python3-orvomath (the Python
#            package), DEB
#   Windows: Nodair-<version>-win32.zip with Nodair/, DiyHeadset/, Orvomath/
#            (the DLL, its header and import library, the .NET binding
#            Orvomath.cs), OrvoStream/ (orvo_stream.exe) and LICENSE.txt
# `cpack --config build/<preset>/CPackConfig.cmake -B <folder>` builds them.
set(ORVO_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# Windows programs of the zip's Nodair/ folder, one line each:
# target|description. Each gets its version resource and goes into the zip.
if(WIN32 AND ORVO_BUILD_PROGRAMS)
  set(ORVO_ZIP_PROGRAMS
    "Nodair|Nodair head tracking for Flight Simulator X"
    "NodairCheck|Nodair start-up check"
  )
  foreach(entry IN LISTS ORVO_ZIP_PROGRAMS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 program)
    list(GET fields 1 description)
    orvo_version_info(${program} "Nodair" "${description}")
    if(ORVO_INSTALL)
      install(TARGETS ${program} RUNTIME DESTINATION Nodair)
    endif()
  endforeach()
  # The do-it-yourself headset library, in a folder of its own with its
  # example settings file.
  orvo_version_info(diyheadset "Nodair" "Do-it-yourself headset library for a serial sensor board")
  if(ORVO_INSTALL)
    install(TARGETS diyheadset RUNTIME DESTINATION DiyHeadset)
    install(FILES ${PROJECT_SOURCE_DIR}/diyheadset/KestoDevice_DLL.ini DESTINATION DiyHeadset)
  endif()
  # Live tracking from a sensor board to a head-tracking program's UDP input.
  orvo_version_info(orvo_stream "Orvomath" "Orvomath live stream from a serial sensor board")
  if(ORVO_INSTALL)
    install(TARGETS orvo_stream RUNTIME DESTINATION OrvoStream)
  endif()
endif()
if(NOT ORVO_INSTALL OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME orvomath)
set(CPACK_PACKAGE_VENDOR "Orvomath and Nodair")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(ORVO_PACKAGE_CONTACT "Orvomath maintainers <orvomath@example.org>" CACHE STRING
    "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${ORVO_PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Texts the user reads on Windows, with CRLF line ends: the text under
  # windows/ and its folder in the zip; the licence at the top.
  foreach(entry "README.txt|Nodair" "exe.xml.example|Nodair" "DiyHeadset/README.txt|DiyHeadset")
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 text)
    list(GET fields 1 folder)
    get_filename_component(name ${text} NAME)
    configure_file(${ORVO_PACKAGING_DIR}/windows/${text}.in ${CMAKE_BINARY_DIR}/packaging/${folder}/${name}
      @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${folder}/${name} DESTINATION ${folder})
  endforeach()
  # The .NET binding beside the DLL.
  configure_file(${PROJECT_SOURCE_DIR}/bindings/dotnet/Orvomath.cs ${CMAKE_BINARY_DIR}/packaging/Orvomath.cs
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/Orvomath.cs DESTINATION Orvomath)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Nodair-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime dev caller python)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborvomath1)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # The loader's cache is refreshed by libc's ldconfig trigger. Control files
  # get Debian's modes whatever the checkout's umask gave them.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${ORVO_PACKAGING_DIR}/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"orientation math for a head tracker (shared library)
Orvomath fuses a three-axis gyroscope, accelerometer and magnetometer into
the orientation of a head tracker, an absolute heading and the world-frame
linear acceleration, one call per sample.

This package holds the shared library.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborvomath-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "liborvomath1 (= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_DEV_DESCRIPTION
"orientation math for a head tracker (development files)
Orvomath fuses a three-axis gyroscope, accelerometer and magnetometer into
the orientation of a head tracker, an absolute heading and the world-frame
linear acceleration, one call per sample.

This package holds the header, the pkg-config file and the CMake package
(find_package(orvomath)).")

  set(CPACK_DEBIAN_CALLER_PACKAGE_NAME liborvocaller1)
  set(CPACK_DEBIAN_CALLER_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_CALLER_PACKAGE_CONTROL_EXTRA ${ORVO_PACKAGING_DIR}/debian/triggers)
  # dpkg-shlibdeps finds this build's liborvomath.so.1 in its folder, but
  # no package of it yet: that dependency is written here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/orvomath)
  set(CPACK_DEBIAN_CALLER_PACKAGE_DEPENDS "liborvomath1 (>= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_CALLER_DESCRIPTION
"orientation math for a head tracker (caller core C library)
Orvomath fuses a three-axis gyroscope, accelerometer and magnetometer into
the orientation of a head tracker, an absolute heading and the world-frame
linear acceleration, one call per sample.

This package holds the caller core behind a C interface: the settings by
name, the logged readings onto the library's 125 samples per second, the
start-up alignment and re-centring, as the project's own programs run
them. The Python package uses it.")

  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvomath)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  # Byte-compiled at installation (py3compile), removed before removal.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${ORVO_PACKAGING_DIR}/debian/python3-orvomath/postinst ${ORVO_PACKAGING_DIR}/debian/python3-orvomath/prerm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3, python3-numpy, liborvomath1 (>= ${PROJECT_VERSION}), liborvocaller1 (>= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION
"orientation math for a head tracker (Python 3 package)
Orvomath fuses a three-axis gyroscope, accelerometer and magnetometer into
the orientation of a head tracker, an absolute heading and the world-frame
linear acceleration, one call per sample.

This package holds the Python module orvomath: a tracker fed sample by
sample, and the replay of a whole sensor log over NumPy arrays, both
through the caller core of liborvocaller1.")

  # Each package's /usr/share/doc/<package>/: copyright and changelog.gz.
  # Only the packages carry them, not a plain `cmake --install`.
  include(GNUInstallDirs)
  set(ORVO_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
  string(TIMESTAMP ORVO_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${ORVO_PACKAGING_DIR}/debian/changelog.in ${ORVO_DEB_CHANGELOG} @ONLY)
  add_custom_command(OUTPUT ${ORVO_DEB_CHANGELOG}.gz
    COMMAND gzip -9nkf ${ORVO_DEB_CHANGELOG}
    DEPENDS ${ORVO_DEB_CHANGELOG}
    COMMENT "Debian changelog")
  add_custom_target(orvomath_deb_changelog ALL DEPENDS ${ORVO_DEB_CHANGELOG}.gz)
  foreach(component runtime dev caller python)
    string(TOUPPER ${component} upper)
    set(doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${ORVO_PACKAGING_DIR}/debian/copyright ${ORVO_DEB_CHANGELOG}.gz
      DESTINATION ${doc} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
