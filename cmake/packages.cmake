# Debian packages, one per install component (scripts/package.sh builds them):
# libvelkaro1 (the library), libvelkaro-dev (header, development link, pkg-config file,
# CMake package), velkaro (the tool, with its man pages), velkaro-tester (with a menu entry)
# and python3-velkaro (the Python package, the library compiled in).
set(VELKARO_DOC_FILES ${CMAKE_SOURCE_DIR}/packaging/copyright)
set(VELKARO_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${VELKARO_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${VELKARO_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(velkaro_changelog ALL DEPENDS ${VELKARO_CHANGELOG})

set(VELKARO_DEB_NAMES library libvelkaro1 development libvelkaro-dev tool velkaro tester velkaro-tester
  python python3-velkaro)
while(VELKARO_DEB_NAMES)
  list(POP_FRONT VELKARO_DEB_NAMES component package)
  install(FILES ${VELKARO_DOC_FILES} ${VELKARO_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endwhile()

if(TARGET VelkaroDLLTest)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/velkaro-tester.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tester)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development tool)
if(TARGET VelkaroDLLTest)
  list(APPEND CPACK_COMPONENTS_ALL tester)
endif()
if(TARGET _velkaro)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_PACKAGE_NAME velkaro)
set(CPACK_PACKAGE_VENDOR "The Velkaro developers")
set(CPACK_PACKAGE_CONTACT "Velkaro developers <dev@velkaro.invalid>")
# Package descriptions: the summary line, then the long text (paragraphs apart by an empty
# line; CPack indents and wraps them as Debian wants).
set(VELKARO_LONG_DESCRIPTION "Velkaro turns JPEG, PNG, BMP, GIF, TIFF, PCX, Targa, icon,
anymap, Photoshop, HEIF (HEIC), AVIF, WebP and JPEG XL pictures into JPEG
copies that fit a pixel box and land near a target file size, keeping the
metadata of JPEG, TIFF, HEIF, AVIF, WebP and JPEG XL sources.")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "picture-to-JPEG conversion library
${VELKARO_LONG_DESCRIPTION}

This package holds the shared library with its one C function, ResizeImage.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "picture-to-JPEG conversion library (development files)
${VELKARO_LONG_DESCRIPTION}

This package holds the header, the pkg-config file and the CMake package.")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "convert pictures into JPEG copies that fit a box and a target size
${VELKARO_LONG_DESCRIPTION}

This package holds the command-line tool: batches of files and folders with
progress, reports and parallel jobs, and an inspector of what a file holds.")
set(CPACK_COMPONENT_TESTER_DESCRIPTION "window for batch picture-to-JPEG conversion
${VELKARO_LONG_DESCRIPTION}

This package holds the tester window, which converts a folder of pictures
and remembers its fields.")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "picture-to-JPEG conversion for Python 3
${VELKARO_LONG_DESCRIPTION}

This package holds the Python module velkaro, with the library compiled in:
one picture per call, the folder walk of the tool, and batches on a Dask
cluster (velkaro.dask, with python3-distributed).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tester's own library comes from the library package built beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvelkaro1 (= ${PROJECT_VERSION}-1)")
# libheif and libjxl are loaded when a picture needs them, so the library scan does not see
# them: every package with the core in it names them.
set(VELKARO_LOADED_LIBRARY_DEPENDS "libheif1, libjxl0.7")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS ${VELKARO_LOADED_LIBRARY_DEPENDS})
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS ${VELKARO_LOADED_LIBRARY_DEPENDS})
set(CPACK_DEBIAN_TESTER_PACKAGE_DEPENDS "libvelkaro1 (= ${PROJECT_VERSION}-1)")
if(TARGET _velkaro)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${VELKARO_PYTHON_DEB_DEPENDS}, ${VELKARO_LOADED_LIBRARY_DEPENDS}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-distributed)
endif()
include(CPack)
