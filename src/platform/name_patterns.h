#ifndef DJVU_SPLIT_SCRIPT_NAME_PATTERNS_H_
#define DJVU_SPLIT_SCRIPT_NAME_PATTERNS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Names with * and ? on the command line. A POSIX shell expands them before
// the program starts; Windows hands them to the program as typed, and its
// programs expand them themselves, as cmd.exe's own commands do.
class NamePatterns {
 public:
  virtual ~NamePatterns() = default;

  // What a name on the command line stands for. On Windows, where its last
  // name holds * or ?: the files that match it in its folder, as dir lists
  // them (no folder, no hidden or system file), each written as the
  // pattern's folder part as typed and then the file's name, in the order
  // of their names; none where nothing matches. The name itself, alone,
  // where it holds no pattern, and always on POSIX. Nothing where the
  // folder cannot be read; last_error() says why.
  virtual std::optional<std::vector<std::string>> names_matching(const std::string& argument) = 0;
  // Why the last call that failed did, in the system's own words.
  virtual std::string last_error() = 0;
};

// The host's: one implementation per platform.
class RealNamePatterns final : public NamePatterns {
 public:
  std::optional<std::vector<std::string>> names_matching(const std::string& argument) override;
  std::string last_error() override { return error_; }

 private:
  std::string error_;
};

// A Windows path split where its last name begins: "books\" and "*.djvu" of
// "books\*.djvu", "C:" and "*.djvu" of "C:*.djvu", "" and "*.djvu" of
// "*.djvu". Either separator counts.
struct PatternParts {
  std::string folder;  // as typed, with its separator
  std::string name;
};
PatternParts pattern_parts(const std::string& pattern);

// Whether the last name of a Windows path holds * or ?: only that name is
// matched, a pattern in a folder's name is taken as typed.
bool has_wildcards(const std::string& argument);

// An entry that a search of a folder found.
struct FoundEntry {
  std::string name;
  // What the name is ordered by: the name in the system's upper case, so
  // that the order ignores case as Windows' names do.
  std::string order;
  bool folder = false;
  bool hidden_or_system = false;
};

// The files among what a search found that dir would list, each after the
// folder part, in the order of their order keys (byte for byte, which is
// the order of the characters' code points in UTF-8), then of their names.
std::vector<std::string> listed_files(const std::string& folder_part, const std::vector<FoundEntry>& found);

#endif  // DJVU_SPLIT_SCRIPT_NAME_PATTERNS_H_
