// POSIX rules for running djvused: found on PATH, given names in UTF-8.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/djvused_host.h"
#include "platform/utf8.h"

namespace {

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

// djvused reads names in the UTF-8 locale it runs with, and takes no name
// with an overlong form or a surrogate in it. Such a document is given by
// its alias instead; so is one whose name holds what lies past U+10FFFF,
// which djvused would take.
bool RealDjvusedHost::can_name(const std::string& path) { return is_utf8(path); }

// djvused works on names relative to its folder, whatever that folder's.
bool RealDjvusedHost::can_run_in(const std::string&) { return true; }

std::vector<std::string> RealDjvusedHost::places_for_work_folders(const std::string&) { return {}; }
