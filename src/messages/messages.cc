#include "messages/messages.h"

#include <cstddef>

std::string format_message(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  text.reserve(pattern.size() + 64);
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    if (c != '%' || at + 1 == pattern.size()) {
      text += c;
      continue;
    }
    if (pattern[at + 1] == '%') {
      text += '%';
      ++at;
      continue;
    }
    // "%s" or "%N$s"; anything else stays as it is written.
    std::size_t index = next;
    std::size_t end = at + 1;
    if (pattern[end] >= '1' && pattern[end] <= '9') {
      std::size_t number = 0;
      while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9' && number < 100)
        number = number * 10 + static_cast<std::size_t>(pattern[end++] - '0');
      if (end + 1 >= pattern.size() || pattern[end] != '$') {
        text += c;
        continue;
      }
      index = number - 1;
      ++end;
    }
    if (end >= pattern.size() || pattern[end] != 's') {
      text += c;
      continue;
    }
    if (index < values.size()) text += values.begin()[index];
    next = index + 1;
    at = end;
  }
  return text;
}

std::string with_clause(std::string_view message, Clause clause, std::string_view words) {
  // TRANSLATORS: a message, then a clause that goes on with it, as in
  // "3 of 5 documents split" and "2 failed".
  if (clause == Clause::kGoesOn) return format_message(tr("%s, %s"), {message, words});
  // TRANSLATORS: a message, then a clause that tells something more, as in
  // "saved 9 pages in DIR/output" and "would make DIR".
  return format_message(tr("%s; %s"), {message, words});
}
