// POSIX rules for running djvused: found on PATH, given names in UTF-8.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/djvused_host.h"

namespace {

// Whether the bytes are UTF-8, which djvused reads names in under the UTF-8
// locale it runs with.
bool is_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string current_folder() {
  std::string folder(256, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return "";
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

}  // namespace

// djvused runs in another folder than this program: one found through a
// relative entry of PATH (".", "tools", or an empty one) is given by its
// path from the root.
std::string RealDjvusedHost::find_djvused() {
  const char* path = std::getenv("PATH");
  const std::string_view entries = path ? path : "/usr/bin:/bin";
  std::size_t begin = 0;
  while (begin <= entries.size()) {
    const std::size_t end = std::min(entries.find(':', begin), entries.size());
    const std::string_view entry = entries.substr(begin, end - begin);
    begin = end + 1;
    std::string candidate;
    if (entry.empty() || entry[0] != '/') {
      candidate = current_folder();
      if (candidate.empty()) continue;
      if (!entry.empty() && entry != ".") {
        candidate += '/';
        candidate += entry;
      }
    } else {
      candidate = entry;
    }
    candidate += "/djvused";
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

bool RealDjvusedHost::can_name(const std::string& path) { return is_utf8(path); }

// djvused works on names relative to its folder, whatever that folder's.
bool RealDjvusedHost::can_run_in(const std::string&) { return true; }

std::vector<std::string> RealDjvusedHost::places_for_work_folders(const std::string&) { return {}; }
