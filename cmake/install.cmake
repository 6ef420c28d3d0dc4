# What `cmake --install` puts where, and the packages made from it
# (`make package`, scripts/package.sh):
#  - POSIX systems: bin/quorvel and its man page, the sample ranking as
#    share/doc/quorvel/examples/in.txt, and Debian's copyright file and
#    changelog under share/doc/quorvel; as a Debian package, made by CPack
#    (quorvel_1.0.0-1_amd64.deb), its Installed-Size then counted again by
#    scripts/package.sh as dpkg-gencontrol counts it (CPack's depends on the
#    file system);
#  - Windows: quorvel.exe, the sample ranking as in.txt, README.txt (for a
#    Windows user) and LICENSE.txt, the text files with CR LF line ends; in a
#    zip, which scripts/package.sh makes with zip (CPack's would name the
#    builder's user in it).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The quorvel developers")
set(CPACK_PACKAGE_CONTACT "The quorvel developers <quorvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep a ranking of 42 presidents on the console")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS quorvel RUNTIME DESTINATION .)
  # What a Windows user opens: text files named .txt, with CR LF line ends
  # (older Notepads show LF-only text as one line), and the sample ranking
  # as in.txt beside the program, where a double-click starts it.
  # (@ONLY: README.txt gives the version as @PROJECT_VERSION@.)
  set(text ${PROJECT_BINARY_DIR}/windows)
  configure_file(data/in.txt ${text}/in.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/README.txt ${text}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${text}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${text}/in.txt ${text}/README.txt ${text}/LICENSE.txt DESTINATION .)
else()
  install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (`cmake --install --strip`, and so the Debian package)
  # strips the program as Debian's dh_strip strips a program: its .comment
  # and .note sections go too (the compiler's version and the like).
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvel\" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"strip: \${failed}\")
        endif()
      endif()")
  endif()
  # Compressed as Debian wants them, with no time stamp in the archive, so
  # that a build gives the same bytes each time.
  find_program(QUORVEL_GZIP gzip)
  if(QUORVEL_GZIP)
    set(page ${PROJECT_BINARY_DIR}/quorvel.1.gz)
    set(changelog ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${QUORVEL_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/quorvel.1 > ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/quorvel.1 VERBATIM)
    add_custom_command(OUTPUT ${changelog}
      COMMAND ${QUORVEL_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${changelog}
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
    add_custom_target(quorvel_docs ALL DEPENDS ${page} ${changelog})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    add_custom_target(quorvel_docs)
    install(FILES docs/quorvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES packaging/debian/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian)
  endif()
  install(FILES packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The sample ranking, to copy into an empty folder and start from.
  install(FILES data/in.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # What is installed with the program is made with it, so that
  # `cmake --install` works after any build of the program, even of it alone
  # (`--target quorvel`, as `make run` builds it).
  add_dependencies(quorvel quorvel_docs)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quorvel_VERSION-RELEASE_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from the libraries the program loads
  # Below the summary line, which CPack puts first.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quorvel reads a ranking of 42 presidents, each with up to three rank
numbers, from in.txt in the current folder. At its command prompt it shows
the ranking as a table, orders it by average score or by exchanging two
positions by hand, and saves it as a table file and back into in.txt.")
endif()

include(CPack)
