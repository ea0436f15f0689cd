#include "split/split_arguments.h"

#include <array>
#include <string_view>
#include <utility>

#include "messages/messages.h"
#include "platform/paths.h"

namespace {

// The options that take a value.
enum class Valued { kJobs, kPages, kNames, kOutput };

struct LongOption {
  std::string_view name;
  Valued option;
};
constexpr std::array<LongOption, 3> kLongOptions = {
    {{"--pages", Valued::kPages}, {"--names", Valued::kNames}, {"--output", Valued::kOutput}}};

std::optional<Valued> short_option_with_value(char letter) {
  switch (letter) {
    case 'j':
      return Valued::kJobs;
    case 'p':
      return Valued::kPages;
    case 'o':
      return Valued::kOutput;
    default:
      return std::nullopt;
  }
}

bool begins_with(const std::string& text, std::string_view start) { return text.rfind(start, 0) == 0; }

// The spellings that were options before a document's name could begin with
// "-": they stay options even where a file of that name exists.
bool always_an_option(const std::string& argument) {
  for (const std::string_view option : {"-h", "--help", "-q", "--quiet", "-n", "--dry-run", "--json",
                                        "--djvused", "-j", "-p", "--pages", "--names"}) {
    if (argument == option) return true;
  }
  return begins_with(argument, "--names=");
}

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

std::optional<PageNaming> naming_of(const std::string& text) {
  if (text == "number") return PageNaming::kNumber;
  if (text == "title") return PageNaming::kTitle;
  if (text == "number-title") return PageNaming::kNumberThenTitle;
  return std::nullopt;
}

std::string given_twice(const std::string& spelled, const std::string& first, const std::string& second) {
  // TRANSLATORS: the option as it was typed the second time, then its two
  // values, as in "-j given twice: 2 and 3".
  return format_message(tr("%s given twice: %s and %s"), {spelled, first, second});
}

// Reads the options into a request, one argument at a time, and remembers
// what each option that may be given once was first given, as typed.
class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Reads the option at index, and the argument after it where it takes
  // that as its value, leaving index on the last argument read; why the
  // call is refused, or "".
  std::string read(std::size_t& index) {
    index_ = index;
    std::string why = read_option(arguments_[index_]);
    index = index_;
    return why;
  }

  SplitRequest request;
  std::string output_spelled;  // -o as typed, for messages

 private:
  std::string read_option(const std::string& argument) {
    if (argument == "--help") return asks_for(SplitRequest::Kind::kHelp);
    if (argument == "--version") return asks_for(SplitRequest::Kind::kVersion);
    if (argument == "--quiet") return set(request.quiet);
    if (argument == "--dry-run") return set(request.dry_run);
    if (argument == "--json") return set(request.json);
    if (argument == "--djvused") return set(request.djvused_only);
    for (const LongOption& option : kLongOptions) {
      if (argument == option.name) return take_next(option.option, argument);
      if (begins_with(argument, option.name) && argument.size() > option.name.size() &&
          argument[option.name.size()] == '=')
        return take(option.option, std::string(option.name), argument.substr(option.name.size() + 1));
    }
    if (argument[1] != '-') return read_short_options(argument);
    return no_such_option(argument);
  }

  // Flags, then at most one option that takes a value: -q, -qn, -qj2, -qj 2.
  std::string read_short_options(const std::string& argument) {
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const char letter = argument[at];
      if (letter == 'h') return asks_for(SplitRequest::Kind::kHelp);
      if (letter == 'q') {
        request.quiet = true;
      } else if (letter == 'n') {
        request.dry_run = true;
      } else if (const std::optional<Valued> option = short_option_with_value(letter)) {
        const std::string spelled = {'-', letter};
        return at + 1 < argument.size() ? take(*option, spelled, argument.substr(at + 1))
                                        : take_next(*option, spelled);
      } else {
        return no_such_option(argument);
      }
    }
    return "";
  }

  std::string asks_for(SplitRequest::Kind kind) {
    request.kind = kind;
    return "";
  }

  static std::string set(bool& flag) {
    flag = true;
    return "";
  }

  static std::string no_such_option(const std::string& argument) {
    return format_message(tr("no such option: %s (a document whose name begins with - may follow --)"),
                          {argument});
  }

  // The value of the option SPELLED is the next argument, where there is one.
  std::string take_next(Valued option, const std::string& spelled) {
    if (index_ + 1 < arguments_.size()) return take(option, spelled, arguments_[++index_]);
    switch (option) {
      case Valued::kJobs:
        // TRANSLATORS: %s is the option as it was typed, as in "-j".
        return format_message(tr("%s needs a number of documents"), {spelled});
      case Valued::kNames:
        // TRANSLATORS: %s is the option as it was typed, as in "--names";
        // "title", "number-title" and "number" are what it takes, as typed.
        return format_message(tr("%s needs title, number-title or number"), {spelled});
      case Valued::kOutput:
        return needs_a_folder(spelled);
      case Valued::kPages:
        break;
    }
    // TRANSLATORS: %s is the option as it was typed, as in "-p".
    return format_message(tr("%s needs a list of pages"), {spelled});
  }

  static std::string needs_a_folder(const std::string& spelled) {
    // TRANSLATORS: %s is the option as it was typed, as in "-o".
    return format_message(tr("%s needs a folder"), {spelled});
  }

  // The value of the option SPELLED into the request; why it is refused, or "".
  std::string take(Valued option, const std::string& spelled, const std::string& value) {
    switch (option) {
      case Valued::kJobs: {
        const std::optional<int> jobs = job_count(value);
        if (!jobs)
          return format_message(tr("-j takes a whole number from 1 to %s, not %s"),
                                {std::to_string(kMaxJobs), value});
        if (jobs_given_ && request.jobs != *jobs) return given_twice(spelled, *jobs_given_, value);
        request.jobs = *jobs;
        jobs_given_ = value;
        return "";
      }
      case Valued::kNames: {
        const std::optional<PageNaming> naming = naming_of(value);
        if (!naming) {
          // TRANSLATORS: "title", "number-title" and "number" are what the
          // option takes, as they are typed.
          return format_message(tr("--names takes title, number-title or number, not %s"), {value});
        }
        if (names_given_ && request.naming != *naming) return given_twice(spelled, *names_given_, value);
        request.naming = *naming;
        names_given_ = value;
        return "";
      }
      case Valued::kOutput:
        if (value.empty()) return needs_a_folder(spelled);
        if (request.output_folder && *request.output_folder != value)
          return given_twice(spelled, *request.output_folder, value);
        request.output_folder = value;
        output_spelled = spelled;
        return "";
      case Valued::kPages:
        break;
    }
    std::string why;
    std::optional<PageSelection> pages = PageSelection::parse(value, why);
    if (!pages) return why;
    if (request.pages) {
      request.pages->add(*pages);
    } else {
      request.pages = std::move(pages);
    }
    return "";
  }

  const std::vector<std::string>& arguments_;
  std::size_t index_ = 0;
  std::optional<std::string> jobs_given_;   // as first typed
  std::optional<std::string> names_given_;  // as first typed
};

SplitRequest refused(std::string why) {
  SplitRequest request;
  request.refusal = std::move(why);
  return request;
}

}  // namespace

SplitRequest parse_split_arguments(const std::vector<std::string>& arguments, bool windows_conventions,
                                   const std::function<bool(const std::string&)>& is_existing_file) {
  OptionReader reader(arguments);
  std::vector<std::string> names;
  bool options_ended = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool looks_like_option = argument.size() > 1 && argument[0] == '-';
    if (windows_conventions && argument == "/?" && !options_ended) {
      reader.request.kind = SplitRequest::Kind::kHelp;
    } else if (options_ended || !looks_like_option) {
      names.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (!always_an_option(argument) && is_existing_file(argument)) {
      // A document whose name begins as an option does ("-preface.djvu",
      // "-qn.djvu"): the file is meant.
      names.push_back(argument);
    } else if (std::string why = reader.read(index); !why.empty()) {
      return refused(std::move(why));
    }
    if (reader.request.kind == SplitRequest::Kind::kHelp ||
        reader.request.kind == SplitRequest::Kind::kVersion)
      return std::move(reader.request);
  }

  SplitRequest request = std::move(reader.request);
  if (names.empty()) return refused(tr("no document named"));
  // A name that ends as a DjVu document's does is a document, never DIR.
  if (names.size() == 2 && !is_existing_file(names[1]) && djvu_extension_of(names[1]).empty()) {
    if (request.output_folder) {
      // TRANSLATORS: the first %s is the option as it was typed, as in
      // "-o"; DOC DIR is the call's form of a document and its folder, as
      // typed; the second %s is the second name given.
      return refused(format_message(tr("%s cannot go with DOC DIR: %s is no document, so it would be DIR"),
                                    {reader.output_spelled, names[1]}));
    }
    request.folder = names[1];
    names.pop_back();
  }
  request.documents = std::move(names);
  request.kind = SplitRequest::Kind::kSplit;
  return request;
}
