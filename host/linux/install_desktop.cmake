# Writes the desktop entry for the prefix being installed to and installs it.
set(_exec "${CMAKE_INSTALL_PREFIX}/bin/tavlo")
if(_exec MATCHES "[ \t]")
  # The entry's quoting: a path with blanks is one argument in double quotes.
  set(_exec "\"${_exec}\"")
endif()
set(TAVLO_EXEC "${_exec}")
configure_file("${TAVLO_DESKTOP_IN}" "${TAVLO_DESKTOP_OUT}" @ONLY)
file(INSTALL "${TAVLO_DESKTOP_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
