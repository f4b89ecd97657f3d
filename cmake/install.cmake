# What `cmake --install` puts where: the library with its versioned name, the header, the
# tool and the tester, a pkg-config file and a CMake package.
include(CMakePackageConfigHelpers)

set_target_properties(Velkaro PROPERTIES VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(Velkaro INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS Velkaro EXPORT VelkaroTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(FILES include/velkaro.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS velkaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
include(cmake/manpages.cmake)
if(TARGET VelkaroDLLTest)
  install(TARGETS VelkaroDLLTest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tester)
endif()

# Paths relative to the file's own place, so that any --prefix given at install time holds.
file(RELATIVE_PATH VELKARO_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VELKARO_PC_TO_PREFIX "${VELKARO_PC_TO_PREFIX}")
configure_file(cmake/velkaro.pc.in velkaro.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/velkaro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

set(VELKARO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velkaro)
install(EXPORT VelkaroTargets NAMESPACE Velkaro:: DESTINATION ${VELKARO_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/VelkaroConfig.cmake.in VelkaroConfig.cmake
  INSTALL_DESTINATION ${VELKARO_CMAKE_DIR})
write_basic_package_version_file(VelkaroConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VelkaroConfig.cmake ${CMAKE_BINARY_DIR}/VelkaroConfigVersion.cmake
  DESTINATION ${VELKARO_CMAKE_DIR} COMPONENT development)
