# What an installation holds, and on Windows the zip that cpack makes of it,
# to unpack beside djvused.exe. (The Debian package is dpkg-buildpackage's,
# from debian/.) The version is the project's, everywhere. package_file names
# the zip.

set(generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})
set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
include(${CMAKE_CURRENT_LIST_DIR}/versions.cmake)

# The same source gives the same zip, byte for byte: whatever the folder, the
# user, the umask, the locale, the time zone or the clock.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
source_date_epoch(${changelog} source_date)

if(WIN32)
  # Notepad and cmd.exe want CR LF line ends. With UTF_8_BOM, the text
  # begins with UTF-8's byte order mark, without which older Notepads,
  # Windows XP's among them, read UTF-8 as the ANSI code page.
  function(copy_with_crlf source destination)
    generated_from(${source})
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    if(ARGV2 STREQUAL "UTF_8_BOM")
      string(ASCII 239 187 191 byte_order_mark)
      string(PREPEND text "${byte_order_mark}")
    endif()
    file(WRITE ${generated}/${destination} "${text}")
  endfunction()
  copy_with_crlf(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt README.txt)
  # A plain Latin name, which every Windows and zip tool takes alike.
  copy_with_crlf(${CMAKE_CURRENT_LIST_DIR}/README-windows.ru.txt README.ru.txt UTF_8_BOM)
  copy_with_crlf(${license_file} LICENSE.txt)
  copy_with_crlf(${PROJECT_SOURCE_DIR}/wrappers/split-document.cmd split-document.cmd)

  install(TARGETS djvu-split-script djvu-split-document RUNTIME DESTINATION .)
  install(FILES ${generated}/split-document.cmd ${generated}/README.txt ${generated}/README.ru.txt
                ${generated}/LICENSE.txt DESTINATION .)

  # CPack's own zip writer records the builder's user and group ids, and
  # local times; Info-ZIP, told to leave out such attributes, records none.
  set(CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  set(package_file ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  include(GNUInstallDirs)

  # Debian wants man pages and the changelog compressed, reproducibly.
  function(compress source)
    generated_from(${source})
    get_filename_component(name ${source} NAME)
    execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${generated}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  endfunction()
  compress(${changelog})

  set(man_pages "")
  foreach(page ${man_page_names})
    compress(${PROJECT_SOURCE_DIR}/man/${page})
    list(APPEND man_pages ${generated}/${page}.gz)
  endforeach()
  # djvu-split-document's page in other languages, which po4a translates and
  # compresses at build time.
  include(${PROJECT_SOURCE_DIR}/cmake/man_page_translations.cmake)

  install(TARGETS djvu-split-script djvu-split-document RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  foreach(language ${translated_man_page_languages})
    install(FILES ${translated_man_page_of_${language}}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(WIN32)
  # Run by cpack: the source's time for every file time of the zip, unless
  # the packager gave one; fixed directory modes; then SHA256SUMS beside it.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in ${generated}/cpack_options.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${generated}/cpack_options.cmake)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/directory_modes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/write_sha256sums.cmake)

  set(CPACK_PACKAGE_VENDOR "the djvu-split-script authors")
  set(CPACK_RESOURCE_FILE_LICENSE ${license_file})
  include(CPack)
endif()
