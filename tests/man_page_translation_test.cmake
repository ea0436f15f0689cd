# A translated man page, man/po/LANG.po, against the English page it
# translates, man/djvu-split-document.1.
#
# With -DPAGE=<the built page>: the page formats, as UTF-8, without a single
# groff warning (groff reports them on stderr but still ends with status 0).
#   cmake -DGROFF= -DPAGE= -P man_page_translation_test.cmake
#
# Otherwise: in a copy of man/, po4a (man/po4a.cfg) makes the template again
# from the English page; it must hold the very messages of
# man/po/djvu-split-document.pot, and man/po/LANG.po must translate every
# one of them, none fuzzy, with msgfmt --check content.
#   cmake -DPO4A= -DMSGCMP= -DMSGATTRIB= -DMSGFMT= -DSOURCE_DIR= -DWORK_DIR=
#         -DLANGUAGE= -P man_page_translation_test.cmake

cmake_minimum_required(VERSION 3.25)
# The tools' words in English, which the checks below read.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})

if(DEFINED PAGE)
  if(NOT EXISTS "${PAGE}")
    message(FATAL_ERROR
            "${PAGE} is missing: the build makes it, and fails where the translation lags behind the English page")
  endif()
  execute_process(COMMAND "${GROFF}" -k -Tutf8 -ww -man -z "${PAGE}" RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff ended with ${status} and said:\n${warnings}")
  endif()
  return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/man")
file(COPY "${SOURCE_DIR}/man/po4a.cfg" "${SOURCE_DIR}/man/djvu-split-document.1" "${SOURCE_DIR}/man/po"
     DESTINATION "${WORK_DIR}/man")
set(template man/po/djvu-split-document.pot)
set(catalog man/po/${LANGUAGE}.po)

# The command that HACKING.md gives, in the copy.
execute_process(COMMAND "${PO4A}" --force --no-translations man/po4a.cfg WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "po4a --force --no-translations man/po4a.cfg ended with ${status}:\n${said}")
endif()

# Fails with WHAT, the paragraphs that the copy's catalog, merged with the
# English page, leaves fuzzy or empty, and how to bring it up to date.
function(lags what)
  foreach(kind --only-fuzzy --untranslated)
    execute_process(COMMAND "${MSGATTRIB}" --no-obsolete --no-wrap ${kind} "${catalog}" WORKING_DIRECTORY "${WORK_DIR}"
                    OUTPUT_VARIABLE entries ERROR_VARIABLE entries)
    # Less the header, the first block of lines.
    string(FIND "${entries}" "\n\n" header_end)
    if(header_end GREATER_EQUAL 0)
      math(EXPR header_end "${header_end} + 2")
      string(SUBSTRING "${entries}" ${header_end} -1 entries)
      string(APPEND to_translate "${entries}")
    endif()
  endforeach()
  # As they are, where an error's text would be reflowed.
  message(NOTICE "${what}\nParagraphs to translate:\n\n${to_translate}")
  message(FATAL_ERROR
          "${catalog} lags behind man/djvu-split-document.1. At the top of the source, run\n"
          "  po4a --force --no-translations man/po4a.cfg\n"
          "then translate every entry of ${catalog} that is fuzzy or empty "
          "(HACKING.md, \"Messages in other languages\").")
endfunction()

# msgcmp DEFINITIONS REFERENCE: every message of REFERENCE is in DEFINITIONS;
# fuzzy entries do not count, nor empty ones unless told.
function(every_message_of reference is_in definitions)
  execute_process(COMMAND "${MSGCMP}" ${ARGN} "${definitions}" "${reference}" WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  set(msgcmp_status ${status} PARENT_SCOPE)
  set(msgcmp_said "${said}" PARENT_SCOPE)
endfunction()

# The template in step with the English page, both ways.
every_message_of("${WORK_DIR}/${template}" is_in "${SOURCE_DIR}/${template}" --use-untranslated)
if(NOT msgcmp_status EQUAL 0)
  lags("${template} lacks paragraphs of man/djvu-split-document.1:\n${msgcmp_said}")
endif()
every_message_of("${SOURCE_DIR}/${template}" is_in "${WORK_DIR}/${template}" --use-untranslated)
if(NOT msgcmp_status EQUAL 0)
  lags("${template} holds paragraphs that man/djvu-split-document.1 no longer has:\n${msgcmp_said}")
endif()

# Every paragraph of the English page translated, none fuzzy.
every_message_of("${WORK_DIR}/${template}" is_in "${SOURCE_DIR}/${catalog}")
if(NOT msgcmp_status EQUAL 0)
  lags("${catalog} leaves paragraphs of man/djvu-split-document.1 untranslated or fuzzy:\n${msgcmp_said}")
endif()
execute_process(COMMAND "${MSGFMT}" --check --statistics -o /dev/null "${SOURCE_DIR}/${catalog}"
                RESULT_VARIABLE status ERROR_VARIABLE statistics)
if(NOT status EQUAL 0 OR statistics MATCHES "fuzz|untranslated|warning")
  lags("msgfmt --check --statistics ${catalog} ended with ${status} and said:\n${statistics}")
endif()
string(STRIP "${statistics}" statistics)
message(STATUS "${catalog}: ${statistics}")
