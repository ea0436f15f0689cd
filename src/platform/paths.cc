/*
 * Splits and compares paths as text in either style, without touching the file system. root_length
 * finds where a path's root ends. parent_path, file_name_of, default_pages_folder and same_path
 * stop their trimming there, so no root is ever cut. Windows comparisons fold case only for ASCII
 * letters.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cctype>

namespace {

bool is_separator(char c, PathStyle style) {
  return path_separators(style).find(c) != std::string_view::npos;
}

// Where the root of path ends: after "/" on POSIX; after "C:\", "\\server\share\"
// or "\" on Windows. 0 for a relative path.
std::size_t root_length(const std::string& path, PathStyle style) {
  if (style == PathStyle::kPosix) return !path.empty() && path[0] == '/' ? 1 : 0;
  const std::string_view separators = path_separators(style);
  // A UNC root such as "\\srv\share\x" takes two searches: the first finds the separator at 5, the
  // second the one at 11, so the root is 12 bytes. A path with no separator after the share is all
  // root.
  if (path.size() >= 2 && is_separator(path[0], style) && is_separator(path[1], style)) {
    // \\server\share\: the share is part of the root.
    std::size_t end = path.find_first_of(separators, 2);
    if (end != std::string::npos) end = path.find_first_of(separators, end + 1);
    return end == std::string::npos ? path.size() : end + 1;
  }
  // A drive letter, then an optional separator: "C:\a" gives 3, "C:a" gives 2 and "\a" gives 1.
  std::size_t length = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  if (path.size() > length && is_separator(path[length], style)) ++length;
  return length;
}

// Only the text's bytes are folded to lower case, so every suffix passed here must already be
// written in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[text.size() - suffix.size() + i]);
    if (std::tolower(a) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string join_path(const std::string& folder, std::string_view name, PathStyle style) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  // Adds the style's first separator, "\" on Windows, unless the folder already ends in either
  // separator.
  if (!is_separator(path.back(), style)) path += path_separators(style)[0];
  path += name;
  return path;
}

std::string parent_path(const std::string& path, PathStyle style) {
  const std::size_t root = root_length(path, style);
  std::size_t end = path.size();
  while (end > root && is_separator(path[end - 1], style)) --end;   // trailing separators
  while (end > root && !is_separator(path[end - 1], style)) --end;  // the last name
  while (end > root && is_separator(path[end - 1], style)) --end;   // the separators before it
  // For "C:\a\b\" the root is 3 and the loops stop at 4, giving "C:\a"; for a root alone such as
  // "C:\" nothing is cut.
  return path.substr(0, end);
}

std::string file_name_of(const std::string& path, PathStyle style) {
  std::size_t end = path.size();
  while (end > root_length(path, style) && is_separator(path[end - 1], style)) --end;
  std::size_t begin = end;
  while (begin > root_length(path, style) && !is_separator(path[begin - 1], style)) --begin;
  return path.substr(begin, end - begin);
}

std::string_view djvu_extension_of(std::string_view name) {
  for (const std::string_view extension : {".djvu", ".djv"}) {
    if (ends_with_ignoring_case(name, extension)) return name.substr(name.size() - extension.size());
  }
  return {};
}

std::string default_pages_folder(const std::string& document, PathStyle style) {
  std::string stem = document;
  while (stem.size() > root_length(stem, style) && is_separator(stem.back(), style)) stem.pop_back();
  const std::size_t extension = djvu_extension_of(stem).size();
  // The extension stays when it is the whole name: ".djvu" gives ".djvu-pages", while "Book.DJVU"
  // gives "Book-pages".
  if (extension > 0 && file_name_of(stem, style).size() > extension) stem.resize(stem.size() - extension);
  return stem + "-pages";
}

bool same_path(const std::string& a, const std::string& b, PathStyle style) {
  std::size_t a_end = a.size();
  std::size_t b_end = b.size();
  while (a_end > root_length(a, style) && is_separator(a[a_end - 1], style)) --a_end;
  while (b_end > root_length(b, style) && is_separator(b[b_end - 1], style)) --b_end;
  // Trailing separators are ignored, so "C:\a\" and "c:/A" both come to a length of 4 and compare
  // equal on Windows.
  if (a_end != b_end) return false;
  for (std::size_t i = 0; i < a_end; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (style == PathStyle::kPosix) return false;
    if (is_separator(a[i], style) && is_separator(b[i], style)) continue;
    // Only ASCII letters fold; every byte of a multibyte UTF-8 character must match exactly.
    if (x >= 0x80 || std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

bool is_name_in_folder(std::string_view name) {
  // Windows drops a name's last dots and blanks, so that "..." and ". ."
  // name the folder itself.
  if (name.find_first_not_of(". ") == std::string_view::npos) return false;
  // Either separator, a colon for a drive or stream, or a control byte makes the name reach
  // outside the folder on some system.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}
