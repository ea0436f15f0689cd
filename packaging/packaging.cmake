# What an installation holds, and the package cpack makes of it: on Linux a
# Debian package, on Windows a zip to unpack beside djvused.exe. The version
# is the project's, everywhere. package_file names the package cpack makes.

set(generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})
set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)

# Generated files are remade whenever their sources change.
function(generated_from)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()

# The same source gives the same packages, byte for byte: whatever the
# folder, the user, the umask, the locale, the time zone or the clock.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
generated_from(${changelog})
source_date_epoch(${changelog} source_date)

# The changelog and the man pages name the version too, which must be the
# project's, whichever platform is built for.
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must begin with version ${PROJECT_VERSION}: ${changelog_top}")
endif()
set(man_page_names djvu-split-script.1 djvu-split-document.1)
foreach(page ${man_page_names})
  generated_from(${PROJECT_SOURCE_DIR}/man/${page})
  file(STRINGS ${PROJECT_SOURCE_DIR}/man/${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES " \"${PROJECT_NAME} ${PROJECT_VERSION}\" ")
    message(FATAL_ERROR "man/${page} must name version ${PROJECT_VERSION} in its .TH line: ${title}")
  endif()
endforeach()

if(WIN32)
  # Notepad and cmd.exe want CR LF line ends.
  function(copy_with_crlf source destination)
    generated_from(${source})
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${generated}/${destination} "${text}")
  endfunction()
  copy_with_crlf(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt README.txt)
  copy_with_crlf(${license_file} LICENSE.txt)
  copy_with_crlf(${PROJECT_SOURCE_DIR}/wrappers/split-document.cmd split-document.cmd)

  install(TARGETS djvu-split-script djvu-split-document RUNTIME DESTINATION .)
  install(FILES ${generated}/split-document.cmd ${generated}/README.txt ${generated}/LICENSE.txt DESTINATION .)

  # CPack's own zip writer records the builder's user and group ids, and
  # local times; Info-ZIP, told to leave out such attributes, records none.
  set(CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  set(package_file ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  include(GNUInstallDirs)
  generated_from(${license_file})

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

  # The licence in Debian's machine-readable copyright format: its text
  # indented, a paragraph break written as ".".
  file(READ ${license_file} license)
  string(REGEX REPLACE "^MIT License\n\nCopyright [^\n]*\n\n" "" license "${license}")
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license "${license}")
  file(WRITE ${generated}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: ${PROJECT_NAME}\n\nFiles: *\nCopyright: 2026 the djvu-split-script authors\n"
       "License: Expat\n ${license}\n")

  install(TARGETS djvu-split-script djvu-split-document RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  set(package_file ${PROJECT_BINARY_DIR}/${PROJECT_NAME}_${PROJECT_VERSION}_${architecture}.deb)
  set(CPACK_PACKAGE_CONTACT "the djvu-split-script authors <djvu-split-script@example.org>")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # djvu-split-document runs djvused.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS djvulibre-bin)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The synopsis is the project's description; this is the rest.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "djvu-split-script reads a page count from n.txt in the current directory,
deletes that file, and writes script.txt: for every page a select line and a
save line in the script language of djvused, the DjVu editor of DjVuLibre.
Run over a document, the script saves each page as a document of its own:
output/0001.djvu, output/0002.djvu, and so on.

djvu-split-document does the whole job with djvused, for one document or a
whole library, and checks that every saved page is whole.")
  # The .deb's own members get their modes from the umask.
  set(deb_fixups ${CMAKE_CURRENT_LIST_DIR}/deb_member_modes.cmake)
endif()

# Run by cpack: the source's time for every file time of the package, unless
# the packager gave one; fixed directory modes; then the fix-ups of the
# package and SHA256SUMS beside it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in ${generated}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${generated}/cpack_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/directory_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${deb_fixups} ${CMAKE_CURRENT_LIST_DIR}/write_sha256sums.cmake)

set(CPACK_PACKAGE_VENDOR "the djvu-split-script authors")
set(CPACK_RESOURCE_FILE_LICENSE ${license_file})
include(CPack)
