# Included by the packaging: the changelog and the man pages name the version
# too, which must be the project's, whichever platform or package is built.
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set(man_page_names djvu-split-script.1 djvu-split-document.1)

# Generated files are remade whenever their sources change.
function(generated_from)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()

generated_from(${changelog})
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog must begin with version ${PROJECT_VERSION}: ${changelog_top}")
endif()
foreach(page ${man_page_names})
  generated_from(${PROJECT_SOURCE_DIR}/man/${page})
  file(STRINGS ${PROJECT_SOURCE_DIR}/man/${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES " \"${PROJECT_NAME} ${PROJECT_VERSION}\" ")
    message(FATAL_ERROR "man/${page} must name version ${PROJECT_VERSION} in its .TH line: ${title}")
  endif()
endforeach()
