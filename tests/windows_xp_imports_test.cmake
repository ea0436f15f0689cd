# Checks that Windows XP SP3 can load the built program: its PE header asks
# for no later Windows, and it imports nothing that XP SP3 lacks, from the
# system's own DLLs that the list names (KERNEL32.dll, msvcrt.dll, and
# ADVAPI32.dll for djvu-split-document). Wine cannot show this, as it exports
# Vista's functions whatever Windows it claims to be.
# Called as: cmake -DPROGRAM=<exe> -DOBJDUMP=<objdump> -DALLOWED=<list>
#   -P windows_xp_imports_test.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()

# XP is Windows 5.1: its loader refuses a program that asks for more.
foreach(field OSystemVersion SubsystemVersion)
  if(NOT headers MATCHES "\nMajor${field}[ \t]+([0-9]+)\nMinor${field}[ \t]+([0-9]+)\n")
    message(FATAL_ERROR "${PROGRAM}: no ${field} in its PE header")
  endif()
  if(CMAKE_MATCH_1 GREATER 5 OR (CMAKE_MATCH_1 EQUAL 5 AND CMAKE_MATCH_2 GREATER 1))
    message(FATAL_ERROR "${PROGRAM} asks for Windows ${CMAKE_MATCH_1}.${CMAKE_MATCH_2} (${field}); XP is 5.1")
  endif()
endforeach()

file(STRINGS "${ALLOWED}" allowed REGEX "^[^#]")

# The import table: "DLL Name: X", then one function a line: address, hint
# and name; binutils 2.40 (Debian 12) writes "\t<address>\t <decimal hint>  <name>",
# binutils 2.44 (Debian 13) "\t<address>  <none>  <hex hint>  <name>".
string(REPLACE "\n" ";" lines "${headers}")
set(dll "")
set(imports "")
set(refused "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    set(dll "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    set(dll "")
  elseif(dll AND line MATCHES "^\t[0-9a-f]+(\t +[0-9]+|  <none>  [0-9a-f]+)  ([A-Za-z_][A-Za-z0-9_@]*)$")
    list(APPEND imports "${dll} ${CMAKE_MATCH_2}")
    if(NOT "${dll} ${CMAKE_MATCH_2}" IN_LIST allowed)
      list(APPEND refused "${dll} ${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()

list(LENGTH imports count)
if(count LESS 10)
  message(FATAL_ERROR "${PROGRAM}: only ${count} imports read; has objdump's format changed?")
endif()
if(refused)
  list(JOIN refused "\n  " refused)
  message(FATAL_ERROR "${PROGRAM} imports what ${ALLOWED} does not list as present in Windows XP SP3:\n  ${refused}\n"
                      "Check each against its minimum supported client before you add it there.")
endif()
message(STATUS "${count} imports, each present in Windows XP SP3")
