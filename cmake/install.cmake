# Where an install puts things, the pack's data and man pages, and the .deb.
#
# BBSPACK_LAYOUT=system (the default, and the .deb): programs in bin/, shipped
# data in share/bbspack/, man pages in share/man/, licences in
# share/doc/bbspack/; keyfray keeps its state in BBSPACK_STATE_DIR.
# BBSPACK_LAYOUT=directory: everything in the prefix itself (man pages in man/,
# licences in doc/), and keyfray keeps its state beside itself.
set(BBSPACK_LAYOUT system CACHE STRING "Install layout: system (bin/, share/bbspack/, state dir) or directory (one directory)")
set_property(CACHE BBSPACK_LAYOUT PROPERTY STRINGS system directory)
set(BBSPACK_STATE_DIR /var/lib/bbspack/keyfray CACHE PATH "keyfray's state directory in a system install")
# The program finds the shipped data of a system install at this path from its own directory.
set(BBSPACK_DATA_BELOW_BIN ../share/bbspack)

if(BBSPACK_LAYOUT STREQUAL directory)
  set(CMAKE_INSTALL_BINDIR .)
  set(CMAKE_INSTALL_MANDIR man)
  set(CMAKE_INSTALL_DOCDIR doc)
  set(BBSPACK_INSTALL_DATADIR .)
elseif(BBSPACK_LAYOUT STREQUAL system)
  set(CMAKE_INSTALL_BINDIR bin)
  set(CMAKE_INSTALL_MANDIR share/man)
  set(CMAKE_INSTALL_DOCDIR share/doc/bbspack)
  set(BBSPACK_INSTALL_DATADIR share/bbspack)
else()
  message(FATAL_ERROR "BBSPACK_LAYOUT must be system or directory, not \"${BBSPACK_LAYOUT}\"")
endif()
include(GNUInstallDirs)

# The release and the install choices, for the programs' code.
configure_file(${PROJECT_SOURCE_DIR}/common/version.h.in ${PROJECT_BINARY_DIR}/generated/bbspack_version.h @ONLY)

# bbspack_install_data(FILE...): installs shipped data files without losing a
# sysop's edits (see cmake/install_data.cmake).
function(bbspack_install_data)
  install(CODE "
    set(BBSPACK_DATA_FILES \"${ARGN}\")
    set(BBSPACK_DATA_DESTINATION \"${BBSPACK_INSTALL_DATADIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_data.cmake\")")
endfunction()

# --- man pages: one scdoc source each in man/, built into build/man/ ---------
find_program(SCDOC_PROGRAM scdoc REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(BBSPACK_MAN_PAGES keyfray.6 infoview.6 intro3d.6 mk-dck.1 un-dck.1 sdconfig.1 door2exit.1)
set(BBSPACK_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(man_outputs)
foreach(page ${BBSPACK_MAN_PAGES} infoview2.6)
  set(out ${BBSPACK_MAN_DIR}/${page})
  if(page STREQUAL infoview2.6)
    # infoview2 shares infoview's page.
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BBSPACK_MAN_DIR}
      COMMAND ${CMAKE_COMMAND} -E echo ".so man6/infoview.6" > ${out}
      COMMENT "Writing man page ${page}" VERBATIM)
  else()
    # The source gets the release and the state directory filled in first.
    set(source ${PROJECT_BINARY_DIR}/man-source/${page}.scd)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.scd ${source} @ONLY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BBSPACK_MAN_DIR}
      COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_PROGRAM} ${source} ${out}
      DEPENDS ${source}
      COMMENT "Writing man page ${page}" VERBATIM)
  endif()
  # Installed compressed, as Debian does (man reads both).
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${out}
    DEPENDS ${out} COMMENT "Compressing man page ${page}" VERBATIM)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND man_outputs ${out} ${out}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})

# --- licences: the pack's and those of the third-party assets it installs ----
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/platform/pc/data/FONT-LICENSE.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sysop's guides (docs/*.md, docs/boards/*.md), which the man pages name.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
if(BBSPACK_LAYOUT STREQUAL system)
  # Debian's machine-readable copyright file names every licence of the
  # package; its changelog is the pack's release notes, compressed.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# --- the .deb: ./run package (cpack -G DEB in the build directory) -----------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bbspack)
set(CPACK_PACKAGE_VENDOR "The bbspack authors")
set(BBSPACK_MAINTAINER "bbspack maintainers <maintainers@bbspack.org>" CACHE STRING "The .deb's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${BBSPACK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door pack: keyfray typing duel, info readers, page archives")
set(CPACK_PACKAGE_DESCRIPTION "Eight programs for bulletin-board systems on Linux: keyfray, a
typing-duel door game over its own door kit; infoview and infoview2,
smooth-scrolling info-file readers with music; intro3d, a 3D intro;
mk-dck and un-dck, page archives for the SiteDeck door; sdconfig, its
configuration form; door2exit, a DOOR.SYS to EXITINFO.BBS converter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # bbspack_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries (ncurses, SDL2, AdPlug, libpng, libstdc++) as
# dpkg-shlibdeps finds them in the stripped programs; the tests are not packaged.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
# The maintainer scripts make the state directory and its group.
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst.in ${PROJECT_BINARY_DIR}/packaging/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/postrm.in ${PROJECT_BINARY_DIR}/packaging/postrm @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/postinst ${PROJECT_BINARY_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)

# --- tests of what an install gives the sysop ---------------------------------
if(BBSPACK_TESTS)
  add_test(NAME man_pages COMMAND ${PROJECT_SOURCE_DIR}/packaging/tests/man_pages_test.sh
    ${BBSPACK_MAN_DIR} ${BBSPACK_MAN_PAGES})
  add_test(NAME install_keeps_edits COMMAND ${PROJECT_SOURCE_DIR}/packaging/tests/upgrade_test.sh
    ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  add_test(NAME package_deb COMMAND ${PROJECT_SOURCE_DIR}/packaging/tests/package_test.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
  # keyfray --version from the installed package.
  add_test(NAME package_keyfray_version COMMAND ${PROJECT_SOURCE_DIR}/packaging/tests/package_test.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} version)
  set_tests_properties(package_keyfray_version PROPERTIES TIMEOUT 300)
endif()
