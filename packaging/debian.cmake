# `cpack -G DEB` in the build directory makes fbpage_VERSION_ARCH.deb. It
# installs everything under /opt/fbpage as `cmake --install` would, the
# configuration to stand beside the program there, and adds what only a
# package puts outside its prefix: /usr/bin/fbpage, a link to the program,
# and the manual page where man looks. Those two are the "debian" component,
# which a plain install leaves out.
set(FBPAGE_PACKAGE_PREFIX /opt/fbpage)
set(FBPAGE_PACKAGE_MAINTAINER "fbpage maintainers <fbpage@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

# A relative link also works in a package unpacked under another root.
file(RELATIVE_PATH link_target /usr/bin ${FBPAGE_PACKAGE_PREFIX}/bin/fbpage)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(CREATE_LINK ${link_target} ${CMAKE_CURRENT_BINARY_DIR}/debian/fbpage SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/fbpage DESTINATION /usr/bin COMPONENT debian EXCLUDE_FROM_ALL)
file(ARCHIVE_CREATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/fbpage.1.gz
     PATHS ${CMAKE_CURRENT_BINARY_DIR}/man/fbpage.1 FORMAT raw COMPRESSION GZip)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/fbpage.1.gz DESTINATION /usr/share/man/man1
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fbpage)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish the file areas of a Synchronet BBS as static HTML pages")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "fbpage reads the file base of each file area listed in its configuration"
  "and writes one HTML page per area, every file with a download link, its"
  "size and its description, and an index page linking them. It is meant to"
  "run every few minutes from cron or a systemd timer; examples of a service"
  "and a timer are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${FBPAGE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FBPAGE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
