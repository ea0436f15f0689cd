# Run by cpack last: SHA256SUMS beside the package, in the form that
# "sha256sum -c SHA256SUMS" checks. (The zip's maker also leaves a JSON file
# of its own settings, which is no package.)
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.json$")
    continue()
  endif()
  file(SHA256 ${package} hash)
  get_filename_component(name ${package} NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
