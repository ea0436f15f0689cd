# The message catalogs of djvu-split-document: po/LANG.po for each language
# that po/LINGUAS names, compiled by msgfmt into
# locale/LANG/LC_MESSAGES/djvu-split-script.mo in the build folder, which the
# tests point the program at. Linux installs them under the system's locale
# folder; the Windows program carries them inside.

find_program(MSGFMT msgfmt REQUIRED)
set(text_domain djvu-split-script)
set(translation_source_dir ${PROJECT_SOURCE_DIR}/po)
file(STRINGS ${translation_source_dir}/LINGUAS translation_languages REGEX "^[^#]")
# A language added there is built without configuring again by hand.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${translation_source_dir}/LINGUAS)
string(REGEX REPLACE "[ \t]+" ";" translation_languages "${translation_languages}")

set(message_catalogs "")
foreach(language ${translation_languages})
  set(catalog ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES/${text_domain}.mo)
  add_custom_command(
    OUTPUT ${catalog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES
    # --check: a translation whose %s do not match the English is an error.
    COMMAND ${MSGFMT} --check -o ${catalog} ${translation_source_dir}/${language}.po
    DEPENDS ${translation_source_dir}/${language}.po
    COMMENT "Compiling the ${language} messages"
    VERBATIM)
  list(APPEND message_catalogs ${catalog})
  set(message_catalog_of_${language} ${catalog})
endforeach()
add_custom_target(message_catalogs ALL DEPENDS ${message_catalogs})

if(NOT WIN32)
  include(GNUInstallDirs)
  foreach(language ${translation_languages})
    install(FILES ${message_catalog_of_${language}} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
  set(installed_locale_folder ${CMAKE_INSTALL_FULL_LOCALEDIR})
endif()

# The template, po/djvu-split-script.pot, is made again by
# `cmake --build BUILD --target message_template` after a message changes;
# a test fails while it lags behind the sources.
find_program(XGETTEXT xgettext)
if(XGETTEXT)
  add_custom_target(message_template
    COMMAND ${CMAKE_COMMAND} -DXGETTEXT=${XGETTEXT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DTEMPLATE=${translation_source_dir}/${text_domain}.pot -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/make_message_template.cmake
    VERBATIM)
endif()
