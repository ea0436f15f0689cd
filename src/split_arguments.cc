#include "split_arguments.h"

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
    } else if (argument.rfind("-j", 0) == 0) {
      const bool separate = argument == "-j";
      if (separate && index + 1 == arguments.size()) return refused("-j needs a number of documents");
      const std::string count = separate ? arguments[++index] : argument.substr(2);
      const std::optional<int> jobs = job_count(count);
      if (!jobs)
        return refused("-j takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not " + count);
      request.jobs = *jobs;
    } else if (argument.rfind("-p", 0) == 0 || argument == "--pages" || argument.rfind("--pages=", 0) == 0) {
      const bool separate = argument == "-p" || argument == "--pages";
      if (separate && index + 1 == arguments.size()) return refused(argument + " needs a list of pages");
      const std::string list = separate                             ? arguments[++index]
                               : argument.rfind("--pages=", 0) == 0 ? argument.substr(8)
                                                                    : argument.substr(2);
      std::string why;
      request.pages = PageSelection::parse(list, why);
      if (!request.pages) return refused(why);
    } else if (is_existing_file(argument)) {
      names.push_back(argument);
    } else {
      return refused("no such option: " + argument + " (a document whose name begins with - may follow --)");
    }
  }

  if (names.empty()) return refused("no document named");
  if (names.size() == 2 && !is_existing_file(names[1])) {
    request.folder = names[1];
    names.pop_back();
  }
  request.documents = std::move(names);
  request.kind = SplitRequest::Kind::kSplit;
  return request;
}
