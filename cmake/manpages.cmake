# One man page per command of the tool, made by help2man from the same text as its --help, so
# that every option is in both: velkaro(1), velkaro-resize(1), velkaro-info(1), velkaro-decode(1).
find_program(HELP2MAN help2man REQUIRED)
set(VELKARO_MAN_PAGES
  "velkaro" "" "convert pictures into JPEG copies that fit a box and a target size"
  "velkaro-resize" "resize" "convert pictures and folders of pictures into JPEG copies that fit a box and a target size"
  "velkaro-info" "info" "show what loading a picture finds"
  "velkaro-decode" "decode" "write a picture exactly as loaded, as PNG")
set(VELKARO_MAN_FILES)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
while(VELKARO_MAN_PAGES)
  list(POP_FRONT VELKARO_MAN_PAGES page command summary)
  set(man ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${man}
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/manpage.sh $<TARGET_FILE:velkaro> "${command}" ${page}
      ${PROJECT_VERSION} ${summary} ${CMAKE_SOURCE_DIR}/packaging/see-also.h2m ${man}
    DEPENDS velkaro ${CMAKE_SOURCE_DIR}/cmake/manpage.sh ${CMAKE_SOURCE_DIR}/packaging/see-also.h2m
    VERBATIM)
  list(APPEND VELKARO_MAN_FILES ${man})
endwhile()
add_custom_target(velkaro_man ALL DEPENDS ${VELKARO_MAN_FILES})
install(FILES ${VELKARO_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
