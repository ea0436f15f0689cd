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

std::vector<std::string> listed_files(const std::string& folder_part, const std::vector<FoundEntry>& found) {
  // Pointers are sorted, not the entries: the smaller program.
  std::vector<const FoundEntry*> files;
  for (const FoundEntry& entry : found)
    if (!entry.folder && !entry.hidden_or_system) files.push_back(&entry);
  std::sort(files.begin(), files.end(), [](const FoundEntry* a, const FoundEntry* b) {
    return a->order != b->order ? a->order < b->order : a->name < b->name;
  });
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const FoundEntry* file : files) names.push_back(folder_part + file->name);
  return names;
}
