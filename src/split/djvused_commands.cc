#include "split/djvused_commands.h"

#include <algorithm>

#include "messages/messages.h"

std::vector<std::string> djvused_arguments(const std::string& document, bool with_titles) {
  if (with_titles) return {"-u", document};
  return {document};
}

std::string count_commands(bool with_titles) { return with_titles ? "n\nls\n" : "n\n"; }

std::vector<std::string> counting_arguments(const std::string& document, bool with_titles) {
  if (with_titles) return {"-u", "-e", "n; ls", document};
  return {"-e", "n", document};
}

std::string_view printed_by_djvused(const ProcessEnd& end) {
  std::string_view output = end.output;
  if (output.substr(0, 3) == "\xEF\xBB\xBF") output.remove_prefix(3);
  return output;
}

namespace {

std::string djvused_words(const ProcessEnd& end, bool for_the_count) {
  const bool output = end.output.find_first_not_of(" \t\r\n") != std::string::npos;
  const std::string& text = for_the_count && output ? end.output : end.errors;
  const std::size_t begin = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  const std::size_t end_of_line = std::min(text.find_first_of("\r\n", begin), text.size());
  return text.substr(begin, std::min<std::size_t>(end_of_line - begin, 200));
}

}  // namespace

std::string with_djvused_end(const std::string& what, const ProcessEnd& end, bool for_the_count) {
  const std::string said = djvused_words(end, for_the_count);
  const std::string status = std::to_string(end.exit_code);
  // In each, the first %s says what went wrong, as in "djvused failed".
  if (!said.empty() && !end.signal.empty()) {
    // TRANSLATORS: a message, then the first line djvused wrote, then how it
    // ended, as in "signal 9 (Killed)".
    return format_message(tr("%s (djvused: %s), djvused was ended by %s"), {what, said, end.signal});
  }
  if (!said.empty() && end.exit_code != 0) {
    // TRANSLATORS: a message, then the first line djvused wrote, then its
    // exit status, a number.
    return format_message(tr("%s (djvused: %s), status %s"), {what, said, status});
  }
  if (!said.empty()) {
    // TRANSLATORS: a message, then the first line djvused wrote.
    return format_message(tr("%s (djvused: %s)"), {what, said});
  }
  if (!end.signal.empty()) {
    // TRANSLATORS: a message, then how djvused ended, as in "signal 9 (Killed)".
    return format_message(tr("%s, djvused was ended by %s"), {what, end.signal});
  }
  if (end.exit_code != 0) {
    // TRANSLATORS: a message, then djvused's exit status, a number.
    return format_message(tr("%s, status %s"), {what, status});
  }
  return what;
}
