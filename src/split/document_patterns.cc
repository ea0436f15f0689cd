#include "split/document_patterns.h"

#include <algorithm>
#include <map>
#include <optional>

#include "messages/messages.h"

namespace {

// What a pattern stands for, asked of the platform once.
struct Matches {
  std::optional<std::vector<std::string>> names;
  std::string error;  // why the folder could not be read, where it could not
};

SplitRequest refused(std::string why) {
  SplitRequest request;
  request.refusal = std::move(why);
  return request;
}

}  // namespace

SplitRequest parse_split_arguments_with_patterns(
    const std::vector<std::string>& arguments, bool windows_conventions,
    const std::function<bool(const std::string&)>& is_existing_file, NamePatterns& patterns) {
  // In a first reading each pattern stands in for itself under a name that
  // no argument can have, as none holds a NUL: what the parser makes of that
  // name (a document, DIR, an option's value) is what it makes of the
  // pattern there, whatever its options are.
  std::vector<std::string> marked = arguments;
  std::map<std::string, std::size_t> pattern_index;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (!has_wildcards(argument) || (windows_conventions && argument == "/?") || is_existing_file(argument))
      continue;
    marked[index] = argument + '\0' + std::to_string(index);
    pattern_index[marked[index]] = index;
  }
  if (pattern_index.empty()) return parse_split_arguments(arguments, windows_conventions, is_existing_file);

  std::map<std::size_t, Matches> matches;
  const auto matches_of = [&](std::size_t index) -> const Matches& {
    const auto known = matches.find(index);
    if (known != matches.end()) return known->second;
    Matches found{patterns.names_matching(arguments[index]), ""};
    if (!found.names) found.error = patterns.last_error();
    return matches.emplace(index, std::move(found)).first->second;
  };
  // The parser asks whether a name is a file for two things: whether an
  // argument that begins with "-" is a document, which a pattern is where
  // it matches files (or may: its folder cannot be read), as they would
  // be; and whether the second of two names is DIR, which a pattern never
  // is, as no folder's name holds * or ?. Where the platform takes every
  // name as typed (POSIX), the last reading below, of the arguments
  // themselves, is the parser's alone.
  const auto is_file_or_pattern = [&](const std::string& name) {
    const auto pattern = pattern_index.find(name);
    if (pattern == pattern_index.end()) return is_existing_file(name);
    const Matches& found = matches_of(pattern->second);
    return arguments[pattern->second][0] != '-' || !found.names || !found.names->empty();
  };
  const SplitRequest first = parse_split_arguments(marked, windows_conventions, is_file_or_pattern);
  if (first.kind != SplitRequest::Kind::kSplit)
    return parse_split_arguments(arguments, windows_conventions, is_existing_file);

  std::vector<std::string> expanded;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const bool is_document_pattern =
        pattern_index.count(marked[index]) != 0 &&
        std::find(first.documents.begin(), first.documents.end(), marked[index]) != first.documents.end();
    if (!is_document_pattern) {
      expanded.push_back(arguments[index]);
      continue;
    }
    const Matches& found = matches_of(index);
    if (!found.names)
      return refused(format_message(tr("cannot reach %s: %s"), {arguments[index], found.error}));
    if (found.names->empty()) {
      // TRANSLATORS: %s is a name with * or ? as it was typed, as in *.djvu.
      return refused(format_message(tr("no document matches %s"), {arguments[index]}));
    }
    expanded.insert(expanded.end(), found.names->begin(), found.names->end());
  }
  return parse_split_arguments(expanded, windows_conventions, is_existing_file);
}
