#include "split/split_arguments.h"

#include "messages/messages.h"

namespace {

// A whole positive decimal number no larger than kMaxJobs; nothing otherwise.
std::optional<int> job_count(const std::string& text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxJobs) return std::nullopt;
  return value;
}

// The value of -j ('j'), of -p ('p') or of --names ('N') into the request;
// why it is refused, or nothing.
std::string take_value(SplitRequest& request, char option, const std::string& value) {
  if (option == 'N') {
    if (value != "title" && value != "number") {
      // TRANSLATORS: "title" and "number" are what the option takes, as
      // they are typed.
      return format_message(tr("--names takes title or number, not %s"), {value});
    }
    request.names_from_titles = value == "title";
    return "";
  }
  if (option == 'j') {
    const std::optional<int> jobs = job_count(value);
    if (!jobs)
      return format_message(tr("-j takes a whole number from 1 to %s, not %s"),
                            {std::to_string(kMaxJobs), value});
    request.jobs = *jobs;
    return "";
  }
  std::string why;
  request.pages = PageSelection::parse(value, why);
  return why;
}

SplitRequest refused(std::string why) {
  SplitRequest request;
  request.refusal = std::move(why);
  return request;
}

}  // namespace

SplitRequest parse_split_arguments(const std::vector<std::string>& arguments, bool windows_conventions,
                                   const std::function<bool(const std::string&)>& is_existing_file) {
  SplitRequest request;
  std::vector<std::string> names;
  bool options_ended = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool looks_like_option = argument.size() > 1 && argument[0] == '-';
    const bool asks_for_help_the_windows_way = windows_conventions && argument == "/?";
    if (options_ended || (!looks_like_option && !asks_for_help_the_windows_way)) {
      names.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h" || asks_for_help_the_windows_way) {
      request.kind = SplitRequest::Kind::kHelp;
      return request;
    } else if (argument == "-q" || argument == "--quiet") {
      request.quiet = true;
    } else if (argument == "-n" || argument == "--dry-run") {
      request.dry_run = true;
    } else if (argument == "--json") {
      request.json = true;
    } else if (argument == "--djvused") {
      request.djvused_only = true;
    } else if (argument == "-j" || argument == "-p" || argument == "--pages" || argument == "--names") {
      const char option = argument == "-j" ? 'j' : argument == "--names" ? 'N' : 'p';
      if (index + 1 == arguments.size())
        // TRANSLATORS: %s is the option as it was typed, as in "-j".
        return refused(format_message(option == 'j'   ? tr("%s needs a number of documents")
                                      : option == 'N' ? tr("%s needs title or number")
                                                      : tr("%s needs a list of pages"),
                                      {argument}));
      const std::string value = arguments[++index];
      if (std::string why = take_value(request, option, value); !why.empty()) return refused(why);
    } else if (argument.rfind("--names=", 0) == 0) {
      if (std::string why = take_value(request, 'N', argument.substr(8)); !why.empty()) return refused(why);
    } else if (is_existing_file(argument)) {
      // A document whose name begins as an option with its value does
      // ("-preface.djvu"): the file is meant.
      names.push_back(argument);
    } else if (argument.rfind("-j", 0) == 0 || argument.rfind("-p", 0) == 0 ||
               argument.rfind("--pages=", 0) == 0) {
      const bool long_form = argument.rfind("--pages=", 0) == 0;
      if (std::string why =
              take_value(request, long_form ? 'p' : argument[1], argument.substr(long_form ? 8 : 2));
          !why.empty())
        return refused(why);
    } else {
      return refused(format_message(
          tr("no such option: %s (a document whose name begins with - may follow --)"), {argument}));
    }
  }

  if (names.empty()) return refused(tr("no document named"));
  if (names.size() == 2 && !is_existing_file(names[1])) {
    request.folder = names[1];
    names.pop_back();
  }
  request.documents = std::move(names);
  request.kind = SplitRequest::Kind::kSplit;
  return request;
}
