# The Debian package (cpack -G DEB, run by scripts/build-deb.sh): what the
# install rules install, under /usr, with the run-time libraries' packages
# found by dpkg-shlibdeps from the binary itself, so the dependencies follow
# whatever the build linked.

# The copyright and the change log, where Debian keeps a package's
# documents; gzip -n as for the manual pages.
set(ORVANTIS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvantis)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND sh -c "gzip -9nc '${PROJECT_SOURCE_DIR}/packaging/changelog' > changelog.gz"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging VERBATIM)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(orvantis_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${ORVANTIS_DOC_DIR})

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ORVANTIS_DEB_ARCH
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ORVANTIS_DEB_ARCH)
  set(ORVANTIS_DEB_ARCH unknown)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvantis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Orvantis developers <dev@orvantis.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "web browser that saves whole pages as pictures at a simulated width")
# The long description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Orvantis shows a web page at a chosen simulated screen width (the browser
area gets exactly that many pixels) and saves the whole page, far beyond
the visible part, as one picture (BMP, JPEG or PNG), written while it is
drawn. Its texts are Simplified Chinese.

The command orvantis capture makes the same pictures without a window,
for scripts and long lists of pages shared out over many machines; it
runs its own virtual X server.")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_DEBIAN_FILE_NAME ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${ORVANTIS_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVANTIS_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The capture command starts Xvfb; the pages' and the program's Chinese
# texts want a CJK font, and the window its icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xvfb")
# The zone database: capture --timezone names its zones.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, adwaita-icon-theme, tzdata")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
