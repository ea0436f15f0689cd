// What both platforms share of names with * and ?: where a pattern's last
// name begins, and the order in which the files it matches are given.

#include "platform/name_patterns.h"

#include <algorithm>

PatternParts pattern_parts(const std::string& pattern) {
  std::size_t name_begins = pattern.find_last_of("\\/");
  if (name_begins != std::string::npos) {
    ++name_begins;
  } else {
    // "C:*.djvu": the current folder of drive C:.
    name_begins = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
  }
  return {pattern.substr(0, name_begins), pattern.substr(name_begins)};
}

bool has_wildcards(const std::string& argument) {
  return pattern_parts(argument).name.find_first_of("*?") != std::string::npos;
}

std::vector<std::string> listed_files(const std::string& folder_part, std::vector<FoundEntry> found) {
  std::erase_if(found, [](const FoundEntry& entry) { return entry.folder || entry.hidden_or_system; });
  std::sort(found.begin(), found.end(), [](const FoundEntry& a, const FoundEntry& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (const FoundEntry& entry : found) names.push_back(folder_part + entry.name);
  return names;
}
