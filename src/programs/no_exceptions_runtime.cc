// The programs are built without exceptions, but the C++ runtime's own
// allocation and container errors would still throw, and linking that throw
// brings in the runtime's exception machinery: on Windows with winpthread,
// which imports GetTickCount64 and so keeps the program from loading on
// Windows XP; on Linux with C library functions newer than the oldest Debian
// the program is built to run on (GCC 14's reads GLIBCXX_TUNABLES with glibc
// 2.38's strtoul). Here each error ends the program, as an exception that
// nothing catches would; libstdc++ lets a program built without exceptions
// define these itself.

#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  std::abort();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

#ifdef __GLIBCXX__
namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
// The checks that _GLIBCXX_ASSERTIONS adds call this, from GCC 13 on.
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept { std::abort(); }
}  // namespace std
#endif
