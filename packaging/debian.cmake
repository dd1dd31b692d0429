# `cpack -G DEB` in the build directory makes fbpage_VERSION_ARCH.deb, laid
# out as Debian lays out a package: the program in /usr/bin, reading
# /etc/fbpage/fbpage.cfg (a conffile) unless given -c; the systemd service
# and timer in /lib/systemd/system, not enabled; the manual page and the
# changelog compressed with gzip -9n; the copyright. These files are the
# "debian" component, which a plain install leaves out, so a source install
# keeps its configuration beside the program.
set(FBPAGE_PACKAGE_MAINTAINER "fbpage developers <fbpage@bbs.example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(FBPAGE_PACKAGED_CONFIG /etc/fbpage/fbpage.cfg)
set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${package_dir})

# The package's program: the same as fbpage but for its default
# configuration. Named fbpage in a directory of its own.
add_executable(fbpage_packaged src/app/main.cc)
target_link_libraries(fbpage_packaged PRIVATE app)
target_compile_definitions(fbpage_packaged PRIVATE FBPAGE_PACKAGED_CONFIG="${FBPAGE_PACKAGED_CONFIG}")
# As Debian builds its programs: the relocations read-only once resolved.
target_link_options(fbpage_packaged PRIVATE -Wl,-z,relro -Wl,-z,now)
set_target_properties(fbpage_packaged PROPERTIES OUTPUT_NAME fbpage RUNTIME_OUTPUT_DIRECTORY ${package_dir}/bin)
install(TARGETS fbpage_packaged RUNTIME DESTINATION /usr/bin COMPONENT debian EXCLUDE_FROM_ALL)

install(FILES doc/fbpage.cfg.example DESTINATION /etc/fbpage RENAME fbpage.cfg COMPONENT debian EXCLUDE_FROM_ALL)
# Settings are optional: their annotated example is documentation, not in /etc.
install(FILES doc/fbpage.ini.example DESTINATION /usr/share/doc/fbpage/examples RENAME fbpage.ini
        COMPONENT debian EXCLUDE_FROM_ALL)

set(FBPAGE_PROGRAM /usr/bin/fbpage)
configure_file(systemd/fbpage.service.in ${package_dir}/fbpage.service @ONLY)
install(FILES ${package_dir}/fbpage.service systemd/fbpage.timer DESTINATION /lib/systemd/system
        COMPONENT debian EXCLUDE_FROM_ALL)

# The changelog says which version it describes first; a version set in
# project() without an entry of its own would give a package that lies.
file(STRINGS packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^fbpage \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${changelog_head}', not with version ${PROJECT_VERSION}")
endif()

# gzip -9n: the most compression, and no name or time stamp in the header,
# so the same sources give the same package.
find_program(FBPAGE_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${package_dir}/fbpage.1.gz
  COMMAND ${FBPAGE_GZIP} -9n -c ${CMAKE_CURRENT_BINARY_DIR}/man/fbpage.1 > ${package_dir}/fbpage.1.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/fbpage.1)
add_custom_command(OUTPUT ${package_dir}/changelog.gz
  COMMAND ${FBPAGE_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${package_dir}/changelog.gz
  DEPENDS packaging/changelog)
add_custom_target(package_files ALL DEPENDS ${package_dir}/fbpage.1.gz ${package_dir}/changelog.gz)
install(FILES ${package_dir}/fbpage.1.gz DESTINATION /usr/share/man/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/copyright ${package_dir}/changelog.gz DESTINATION /usr/share/doc/fbpage
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fbpage)
set(CPACK_PACKAGE_VENDOR "fbpage developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish the file areas of a Synchronet BBS as static HTML pages")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "fbpage reads the file base of each file area listed in its configuration"
  "(the legacy format or the one of release 3.19 on) and writes one HTML page"
  "per area, every file with a download link, its size and its description,"
  "and an index page linking them. Pages are replaced atomically and only"
  "when they change. A systemd service and timer run it every 15 minutes"
  "once enabled.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL debian)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FBPAGE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/packaging/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_SOURCE_DIR}/packaging/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
