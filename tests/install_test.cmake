# Installs the build into a scratch prefix and checks that exactly the
# expected files land there, and the tool among them unchanged and executable.
# Called as: cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DTOOL=<built tool>
#   -DINSTALLED_TOOL=<its path under the prefix> -DEXPECTED=<paths, separated by |>
#   -P install_test.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ended with ${status}")
endif()

string(REPLACE "|" ";" expected "${EXPECTED}")
list(SORT expected)
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed '${installed}', not '${expected}'")
endif()

file(SHA256 "${TOOL}" original_hash)
file(SHA256 "${PREFIX}/${INSTALLED_TOOL}" copy_hash)
if(NOT original_hash STREQUAL copy_hash)
  message(FATAL_ERROR "${INSTALLED_TOOL} differs from ${TOOL}")
endif()
execute_process(COMMAND test -x "${PREFIX}/${INSTALLED_TOOL}" RESULT_VARIABLE not_executable)
if(NOT not_executable EQUAL 0)
  message(FATAL_ERROR "${INSTALLED_TOOL} is not executable")
endif()
