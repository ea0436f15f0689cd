#include "split/document_patterns.h"

#include <algorithm>
#include <optional>

#include "messages/messages.h"

namespace {

// What a pattern stands for, asked of the platform once.
struct Matches {
  std::optional<std::vector<std::string>> names;
  std::string error;  // why the folder could not be read, where it could not
};

// A pattern's stand-in in the first reading: the pattern, a NUL, which no
// argument holds, and its place among the arguments.
std::string stand_in(const std::string& pattern, std::size_t index) {
  return pattern + '\0' + std::to_string(index);
}

// The place of the pattern a stand-in stands for; nothing for an argument.
std::optional<std::size_t> index_of_stand_in(const std::string& name) {
  const std::size_t nul = name.find('\0');
  if (nul == std::string::npos) return std::nullopt;
  std::size_t index = 0;
  for (std::size_t at = nul + 1; at < name.size(); ++at)
    index = index * 10 + static_cast<std::size_t>(name[at] - '0');
  return index;
}

SplitRequest refused(std::string why) {
  SplitRequest request;
  request.refusal = std::move(why);
  return request;
}

}  // namespace

SplitRequest parse_split_arguments_with_patterns(
    const std::vector<std::string>& arguments, bool windows_conventions,
    const std::function<bool(const std::string&)>& is_existing_file, NamePatterns& patterns) {
  // In a first reading each pattern is replaced by its stand-in: what the
  // parser makes of that name (a document, DIR, an option's value) is what
  // it makes of the pattern there, whatever its options are.
  std::vector<std::string> marked = arguments;
  bool any_pattern = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (!has_wildcards(argument) || (windows_conventions && argument == "/?") || is_existing_file(argument))
      continue;
    marked[index] = stand_in(argument, index);
    any_pattern = true;
  }
  if (!any_pattern) return parse_split_arguments(arguments, windows_conventions, is_existing_file);

  std::vector<std::optional<Matches>> matches(arguments.size());
  const auto matches_of = [&](std::size_t index) -> const Matches& {
    if (!matches[index]) {
      matches[index] = Matches{patterns.names_matching(arguments[index]), ""};
      if (!matches[index]->names) matches[index]->error = patterns.last_error();
    }
    return *matches[index];
  };
  // The parser asks whether a name is a file for two things: whether an
  // argument that begins with "-" is a document, which a pattern is where
  // it matches files (or may: its folder cannot be read), as they would
  // be; and whether the second of two names is DIR, which a pattern never
  // is, as no folder's name holds * or ?. Where the platform takes every
  // name as typed (POSIX), the last reading below, of the arguments
  // themselves, is the parser's alone.
  const auto is_file_or_pattern = [&](const std::string& name) {
    const std::optional<std::size_t> index = index_of_stand_in(name);
    if (!index) return is_existing_file(name);
    const Matches& found = matches_of(*index);
    return arguments[*index][0] != '-' || !found.names || !found.names->empty();
  };
  const SplitRequest first = parse_split_arguments(marked, windows_conventions, is_file_or_pattern);
  if (first.kind != SplitRequest::Kind::kSplit)
    return parse_split_arguments(arguments, windows_conventions, is_existing_file);

  std::vector<std::string> expanded;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const bool is_document_pattern =
        marked[index] != arguments[index] &&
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
