# The deb preset: the Debian package, made as Debian makes it, by
# dpkg-buildpackage from debian/ in a copy of this source. Every build makes
# it anew in the build directory, with SHA256SUMS beside it; ctest then
# checks it.
include(${CMAKE_CURRENT_LIST_DIR}/versions.cmake)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(package_file ${PROJECT_BINARY_DIR}/${PROJECT_NAME}_${PROJECT_VERSION}_${architecture}.deb)
add_custom_target(debian_package ALL
                  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build-debian-package.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
                  COMMENT "dpkg-buildpackage -us -uc, in a copy of the source" VERBATIM USES_TERMINAL)

include(CTest)
add_subdirectory(tests/packages)
add_test(NAME tests.every_test_has_a_timeout
         COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                 -P ${PROJECT_SOURCE_DIR}/tests/every_test_has_a_timeout.cmake)
set_tests_properties(tests.every_test_has_a_timeout PROPERTIES TIMEOUT 120)
