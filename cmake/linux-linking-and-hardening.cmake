# How the Linux programs are linked and hardened, each option only where the
# toolchain takes it, so that GCC or Clang, with libstdc++ or libc++, with
# ld, gold or lld, and with a packager's own flags all build it.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# The programs need only a sliver of the C++ runtime. Linking that in spares
# every run the loading of the shared one, about 1.3 ms: a twentieth of a
# 9999-page run.
check_linker_flag(CXX "-static-libstdc++;-static-libgcc" links_runtime_statically)
foreach(program ${programs})
  if(links_runtime_statically)
    target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endforeach()

# Debian's hardening for what ships, unless the packager's flags or the
# compiler itself fortify already: defining _FORTIFY_SOURCE twice is a
# warning, and the packager's level is theirs to choose.
check_cxx_compiler_flag(-fstack-protector-strong accepts_stack_protector)
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("
#ifdef _FORTIFY_SOURCE
#error fortified already
#endif
int main() {}" fortify_source_undefined)
unset(CMAKE_REQUIRED_FLAGS)
set(optimised $<CONFIG:Release,RelWithDebInfo>)
foreach(target ${tool_targets})
  if(accepts_stack_protector)
    target_compile_options(${target} PRIVATE $<${optimised}:-fstack-protector-strong>)
  endif()
  if(fortify_source_undefined)
    target_compile_definitions(${target} PRIVATE $<${optimised}:_FORTIFY_SOURCE=2>)
  endif()
endforeach()
check_linker_flag(CXX "LINKER:-z,relro,-z,now" links_read_only_relocations)
check_linker_flag(CXX -s links_stripped)
foreach(program ${programs})
  if(links_read_only_relocations)
    target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
  endif()
  # A Release build ships as Debian's own packages do: no symbols, and no
  # compiler signature.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    if(links_stripped)
      target_link_options(${program} PRIVATE -s)
    endif()
    if(CMAKE_OBJCOPY)
      add_custom_command(TARGET ${program} POST_BUILD
                         COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}> VERBATIM)
    endif()
  endif()
endforeach()
