# Installing and packaging: the three programs, their manual pages (made
# from man/*.scd by scdoc), bash completion, and the README, licence, sample
# board and systemd units as documentation. `cpack -G DEB` in the build
# directory makes the Debian package.
include(GNUInstallDirs)

set(TRELK_PROGRAMS trelk trelk-config trelk-view)
foreach(program ${TRELK_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The date the generated files carry (the manual pages' footer, the
# changelog's entry), so that two builds give the same bytes.
set(TRELK_RELEASE_EPOCH 1767225600)

# Manual pages: written in scdoc's source format, turned into roff here and
# compressed as Debian installs them (gzip -9n: no name or date inside); man
# reads them so from any prefix. The roff page stays beside, for man -l.
find_program(SCDOC scdoc)
find_program(GZIP gzip REQUIRED)
if(SCDOC)
  set(man_pages)
  foreach(program ${TRELK_PROGRAMS})
    set(source ${PROJECT_SOURCE_DIR}/man/${program}.1.scd)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TRELK_RELEASE_EPOCH} sh -c "'${SCDOC}' < '${source}' > '${page}'"
      COMMAND sh -c "'${GZIP}' -9n < '${page}' > '${page}.gz'"
      DEPENDS ${source}
      COMMENT "Manual page ${program}(1)"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(man ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: the manual pages are not built or installed "
                  "(apt-get install scdoc)")
endif()

# Bash completion: one script, under each program's name.
foreach(program ${TRELK_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/completions/trelk.bash
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          RENAME ${program})
endforeach()

# Who answers for the package: the packager sets it
# (-DTRELK_PACKAGE_MAINTAINER="Name <mail>"), else DEBFULLNAME and DEBEMAIL
# as Debian's tools take them, else the project. It signs the changelog too.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer "the trelk developers <trelk-developers@users.noreply.github.com>")
endif()
set(TRELK_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
    "The Debian package's Maintainer field: Name <mail>")

# The changelog, as a Debian package carries it: this version's entry,
# compressed.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${TRELK_RELEASE_EPOCH})
string(TIMESTAMP TRELK_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/deb/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/deb/changelog.gz
  COMMAND sh -c "'${GZIP}' -9n < '${PROJECT_BINARY_DIR}/deb/changelog' > '${PROJECT_BINARY_DIR}/deb/changelog.gz'"
  DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog
  COMMENT "The package's changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog.gz)

# Documentation. The service names the installed programs.
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/deb/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(DIRECTORY examples/board DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/systemd/trelk@.timer
              ${PROJECT_SOURCE_DIR}/examples/systemd/trelk.conf
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/systemd)
# The prefix is known only when installing (--prefix, the package's /usr).
install(CODE "
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples/systemd/trelk@.service\")
  message(STATUS \"Installing: \${unit}\")
  file(READ \"${PROJECT_SOURCE_DIR}/examples/systemd/trelk@.service\" text)
  string(REPLACE \"/usr/bin/trelk\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/trelk\" text \"\${text}\")
  file(WRITE \"\${unit}\" \"\${text}\")
")

# The version the programs print is the project's.
if(TRELK_TESTS AND TARGET trelk)
  add_test(NAME version_is_the_project_version COMMAND trelk --version)
  string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
  set_tests_properties(version_is_the_project_version PROPERTIES
                       PASS_REGULAR_EXPRESSION "^trelk ${version_pattern}\n")
endif()

# The Debian package.
set(CPACK_PACKAGE_NAME trelk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TRELK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TRELK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "the trelk developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nightly file-listing run of a dial-up style bulletin board")
# The lines as the control file holds them (at most 80 columns each).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "trelk counts a bulletin board's file listings, writes their header files,\n"
    "include lines, master listing, Bulletin and directory lists, as the board's\n"
    "DOS-made files (code page 437, CR LF) expect them, from a nightly timer or\n"
    "cron job.\n"
    "\n"
    "trelk-config makes and reads its configuration record as text; trelk-view\n"
    "shows the board's text files as a caller sees them, on a terminal, as HTML\n"
    "or as a static web site of the listings.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link against, as dpkg-shlibdeps finds them
# (dpkg-dev); without it, those of Debian 12's compilers.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db, bash-completion")
include(CPack)
