# Installs the build tree under PREFIX and checks that every file is where
# the desktop looks for it and where the other files name it.
# Usage: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${output}")
endif()

set(id org.orvantis.Orvantis)
set(desktop ${PREFIX}/share/applications/${id}.desktop)
set(metainfo ${PREFIX}/share/metainfo/${id}.metainfo.xml)
foreach(path bin/orvantis share/orvantis/about.html share/applications/${id}.desktop
             share/icons/hicolor/scalable/apps/${id}.svg share/metainfo/${id}.metainfo.xml
             share/man/man1/orvantis.1.gz share/man/man1/orvantis-capture.1.gz
             share/man/man1/orvantis-compare.1.gz
             share/bash-completion/completions/orvantis share/doc/orvantis/copyright)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The entry starts the installed binary and shows the installed icon.
file(STRINGS ${desktop} exec REGEX "^Exec=")
file(STRINGS ${desktop} icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT EXISTS ${PREFIX}/bin/${exec})
  message(FATAL_ERROR "the entry starts '${exec}', which is not installed in bin")
endif()
if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
  message(FATAL_ERROR "the entry's icon '${icon}' is not installed")
endif()
# The metainfo file names the entry and the binary as installed.
file(READ ${metainfo} xml)
if(NOT xml MATCHES "<launchable type=\"desktop-id\">${id}.desktop</launchable>")
  message(FATAL_ERROR "the metainfo file does not launch ${id}.desktop")
endif()
if(NOT xml MATCHES "<binary>${exec}</binary>")
  message(FATAL_ERROR "the metainfo file does not provide the binary ${exec}")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "installed layout is complete")
