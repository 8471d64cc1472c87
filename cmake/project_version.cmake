# The project version for the programs' --version and /version: a header
# written from project(), through the interface target orvo_project_version.
set(ORVO_PROJECT_VERSION_DIR ${PROJECT_BINARY_DIR}/project_version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/project_version.h.in ${ORVO_PROJECT_VERSION_DIR}/orvo_project_version.h @ONLY)
add_library(orvo_project_version INTERFACE)
target_include_directories(orvo_project_version INTERFACE ${ORVO_PROJECT_VERSION_DIR})
