# Installation of the documentation and shell completion, and the Debian package (cpack -G DEB).
# The programs, libraries and headers install themselves where they are defined.

# Manual pages: section 1 for the tools and qmgrctl, 8 for the server, 7 for the overview of the
# stand-in queue manager. admprobe's pages only when admprobe is built.
install(FILES man/msgprobe.1 man/qmgrctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/qmgrd.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES man/qmgr-standin.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
if(TARGET admprobe)
  install(FILES man/admprobe.1 man/admprobec.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Bash completion, loaded on demand by bash-completion under each command's own name.
set(MQ_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES completion/msgprobe completion/qmgrctl DESTINATION ${MQ_COMPLETION_DIR})
if(TARGET admprobe)
  install(FILES completion/admprobe DESTINATION ${MQ_COMPLETION_DIR})
  install(FILES completion/admprobe DESTINATION ${MQ_COMPLETION_DIR} RENAME admprobec)
endif()

# The Debian package. The libraries the programs link are mapped to the Debian packages that
# hold them on the building machine, so the declared dependencies match the build; a machine
# without dpkg gets the names of current Debian releases.
function(mq_deb_package_of file fallback out)
  set(pkg ${fallback})
  find_program(MQ_DPKG_QUERY dpkg-query)
  if(MQ_DPKG_QUERY AND EXISTS "${file}")
    file(REAL_PATH "${file}" real)
    execute_process(COMMAND ${MQ_DPKG_QUERY} -S "${real}" OUTPUT_VARIABLE owner
      RESULT_VARIABLE rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(rc EQUAL 0 AND owner MATCHES "^([a-z0-9][a-z0-9.+-]*)(:[a-z0-9]+)?: ")
      set(pkg ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} ${pkg} PARENT_SCOPE)
endfunction()

set(sqlite_lib "")
foreach(lib ${SQLITE3_LINK_LIBRARIES})
  if(lib MATCHES "sqlite3")
    set(sqlite_lib ${lib})
  endif()
endforeach()
mq_deb_package_of("${sqlite_lib}" libsqlite3-0 MQ_DEB_SQLITE)
mq_deb_package_of("${OPENSSL_CRYPTO_LIBRARY}" libssl3 MQ_DEB_SSL)

set(MQ_DEB_EXTRA "")
if(MQ_SANITIZE)
  # A sanitizer build's programs need the sanitizer runtimes too.
  foreach(rt asan ubsan)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${rt}.so
      OUTPUT_VARIABLE rt_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    mq_deb_package_of("${rt_file}" lib${rt} rt_pkg)
    string(APPEND MQ_DEB_EXTRA ", ${rt_pkg}")
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME msgprobe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "msgprobe developers")
set(CPACK_PACKAGE_CONTACT "msgprobe developers <msgprobe@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "IBM MQ test driver and administration tool, with a stand-in queue manager")
set(CPACK_PACKAGE_DESCRIPTION
  "msgprobe puts, gets, browses and copies messages and inquires queue attributes through the\n"
  "MQI. admprobe sends administration commands to a queue manager's command server through\n"
  "the MQAI. qmgrd and qmgrctl are a stand-in queue manager that implements IBM MQ's\n"
  "published MQI with its behaviour, so that both tools run where IBM MQ is not installed.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, ${MQ_DEB_SQLITE}, ${MQ_DEB_SSL}${MQ_DEB_EXTRA}")
set(CPACK_STRIP_FILES ON)
include(CPack)
