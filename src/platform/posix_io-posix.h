#ifndef DJVU_SPLIT_SCRIPT_POSIX_IO_POSIX_H_
#define DJVU_SPLIT_SCRIPT_POSIX_IO_POSIX_H_

#include <unistd.h>

#include <cerrno>
#include <string_view>

// Repeats a call that a signal interrupted before it did anything.
template <typename Call>
auto retry_if_interrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Writes every byte, in as many requests as the descriptor needs; false when
// one is refused or takes nothing.
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t taken = retry_if_interrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (taken <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(taken));
  }
  return true;
}

#endif  // DJVU_SPLIT_SCRIPT_POSIX_IO_POSIX_H_
