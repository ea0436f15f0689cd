# Run by cpack after it made the .deb: the three members of its ar container
# (debian-binary, control.tar.gz, data.tar.gz) carry the modes that the umask
# gave their files; Debian's own dpkg-deb writes 100644 for every one. An ar
# header is 60 bytes: name 16, time 12, owner 6, group 6, mode 8, size 10,
# and a 2-byte end mark; a member's data is padded to an even length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} package_size)
  set(header 8) # after "!<arch>\n"
  while(header LESS package_size)
    math(EXPR size_field "${header} + 48")
    file(READ ${package} member_size OFFSET ${size_field} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_field "${header} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
                            sh ${package} ${mode_field} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
