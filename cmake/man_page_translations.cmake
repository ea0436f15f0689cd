# The translated man pages of djvu-split-document: po4a (man/po4a.cfg)
# translates man/djvu-split-document.1 with man/po/LANG.po, for each language
# of the configuration's [po4a_langs] line, into the build folder
# (translated-man/man/LANG/), and the page is compressed as the English ones
# are. Every paragraph must be translated and none fuzzy (--keep 100): a
# translation that lags behind the English page fails the build, and says
# how to bring it up to date. The source tree is only read.
#
# Included by packaging/packaging.cmake on Linux, which installs
# translated_man_page_of_LANG.gz; sets translated_man_page_languages and
# translated_man_page_of_LANG, the uncompressed page, which the tests format.
# Run by the build as
#   cmake -DPO4A= -DSOURCE_DIR= -DOUT_DIR= -DLANGUAGE= -P man_page_translations.cmake

set(man_page_translation_config man/po4a.cfg)
set(translated_man_page djvu-split-document.1)

if(CMAKE_SCRIPT_MODE_FILE)
  set(page ${OUT_DIR}/man/${LANGUAGE}/${translated_man_page})
  file(REMOVE ${page} ${page}.gz)
  # --no-update: the template and the catalogs stay as they are; po4a only
  # writes the page, below OUT_DIR, where it also runs. Its words in English,
  # whatever the builder's language.
  set(ENV{LC_ALL} C)
  unset(ENV{LANGUAGE})
  execute_process(
    COMMAND ${PO4A} --no-update --keep 100 --srcdir ${SOURCE_DIR} --destdir ${OUT_DIR}
            --translate-only man/${LANGUAGE}/${translated_man_page} ${SOURCE_DIR}/${man_page_translation_config}
    WORKING_DIRECTORY ${OUT_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT EXISTS ${page})
    message(FATAL_ERROR
      "The man page ${translated_man_page} is not wholly translated into '${LANGUAGE}' (po4a ended with ${status}):\n"
      "${said}\n"
      "man/po/${LANGUAGE}.po lags behind man/${translated_man_page}. At the top of the source, run\n"
      "  po4a --force --no-translations ${man_page_translation_config}\n"
      "then translate every entry of man/po/${LANGUAGE}.po that is fuzzy or empty, and build again "
      "(HACKING.md, \"Messages in other languages\").")
  endif()
  execute_process(COMMAND gzip -9 -n -c ${page} OUTPUT_FILE ${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

find_program(PO4A po4a REQUIRED)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/${man_page_translation_config})
file(STRINGS ${PROJECT_SOURCE_DIR}/${man_page_translation_config} translated_man_page_languages
     REGEX "^\\[po4a_langs\\]")
string(REGEX REPLACE "^\\[po4a_langs\\][ \t]*" "" translated_man_page_languages "${translated_man_page_languages}")
string(REGEX REPLACE "[ \t]+" ";" translated_man_page_languages "${translated_man_page_languages}")

set(translated_man_page_folder ${PROJECT_BINARY_DIR}/translated-man)
set(translated_man_page_files "")
foreach(language ${translated_man_page_languages})
  set(page ${translated_man_page_folder}/man/${language}/${translated_man_page})
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${translated_man_page_folder}
    COMMAND ${CMAKE_COMMAND} -DPO4A=${PO4A} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${translated_man_page_folder}
            -DLANGUAGE=${language} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${translated_man_page} ${PROJECT_SOURCE_DIR}/man/po/${language}.po
            ${PROJECT_SOURCE_DIR}/${man_page_translation_config} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Translating the man page ${translated_man_page} into ${language}"
    VERBATIM)
  list(APPEND translated_man_page_files ${page}.gz)
  set(translated_man_page_of_${language} ${page})
endforeach()
add_custom_target(translated_man_pages ALL DEPENDS ${translated_man_page_files})
