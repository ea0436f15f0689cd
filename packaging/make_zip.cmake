# Run by cpack (the External generator) on the staged files: zips them with
# Info-ZIP, in a fixed order, every file dated SOURCE_DATE_EPOCH in UTC, and
# with no owner, group or extra times recorded (-X), so that the zip is the
# same whoever makes it, wherever and whenever.
find_program(zip_program zip)
if(NOT zip_program)
  message(FATAL_ERROR "zip not found: install Info-ZIP (Debian: apt-get install zip)")
endif()
set(zip_file ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT files)
file(REMOVE ${zip_file})
execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${files}
                WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${zip_program} -X -D -q -9 ${zip_file} ${files}
                WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${zip_file})
