#include "split_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "paths.h"
#include "saved_page_check.h"
#include "split_script_file.h"
#include "split_script_text.h"

namespace {

constexpr std::string_view kProgram = "djvu-split-document";
// Lies in DIR while a run works there, naming the process, so that a later
// run can tell what a run that was killed outright left behind.
constexpr std::string_view kRunMarker = ".djvu-split-document-run";
// The names djvused is given, plain whatever the document's own.
constexpr std::string_view kDocumentAlias = "document.djvu";
constexpr std::string_view kCountFile = "n.txt";
constexpr std::string_view kDjvusedLog = "djvused-said.txt";
constexpr std::string_view kOutputFolder = "output";
// The name of a work folder, followed by a number.
constexpr std::string_view kWorkFolderPrefix = "djvu-split-";
constexpr auto kTick = std::chrono::milliseconds(200);
// Enough of a document to tell an indirect one: "AT&T", FORM, length,
// DJVM, DIRM, length, and the DIRM's flags.
constexpr std::size_t kDocumentHeaderSize = 25;

enum class Outcome { kRunning, kSplit, kFailed, kRefused };

struct Document {
  std::string given;                      // as named in the call
  std::string folder;                     // DIR
  std::string work;                       // where djvused runs: DIR, or a work folder with a plain name
  std::string source;                     // what djvused opens
  bool owns_folder = false;               // DIR was missing or empty, so what is in it is this run's
  std::vector<std::string> made_folders;  // DIR's missing parents, then DIR, in the order made
  std::int32_t pages = 0;
  std::int32_t pages_seen = 0;  // page files that exist so far, for the running count
  bool splitting = false;       // past the count, in the split itself
  std::optional<int> process;
  Outcome outcome = Outcome::kRunning;
};

std::string page_file_name(std::int32_t page) {
  return std::string(format_page_number(page).view()) + ".djvu";
}

// A page file's name as the split script writes it: four or more digits.
bool is_page_file_name(const std::string& name) {
  constexpr std::string_view kSuffix = ".djvu";
  if (name.size() < 4 + kSuffix.size() ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return false;
  }
  return std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(kSuffix.size()),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of what djvused said, for a message; empty when it said nothing.
std::string first_line(const std::optional<std::string>& text) {
  if (!text) return "";
  std::string line = text->substr(0, text->find_first_of("\r\n"));
  return line.substr(0, 200);
}

// The count djvused printed: decimal digits after any blanks; 0 when none.
std::int32_t page_count_in(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::size_t at = text->find_first_not_of(" \t\r\n");
  std::int64_t count = 0;
  for (; at < text->size() && (*text)[at] >= '0' && (*text)[at] <= '9' && count <= INT32_MAX; ++at) {
    count = count * 10 + ((*text)[at] - '0');
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}

// An indirect document keeps its pages in files beside it, which djvused
// finds only through the document's own path.
bool is_indirect(const std::optional<std::string>& header) {
  if (!header || header->size() < kDocumentHeaderSize) return false;
  const std::string_view bytes = *header;
  return bytes.substr(0, 8) == "AT&TFORM" && bytes.substr(12, 4) == "DJVM" && bytes.substr(16, 4) == "DIRM" &&
         (static_cast<unsigned char>(bytes[24]) & 0x80) == 0;
}

class SplitRun {
 public:
  SplitRun(const SplitRequest& request, FileSystem& files, ProcessInterface& processes)
      : request_(request), files_(files), processes_(processes) {}

  SplitRunResult run();

 private:
  void say(const std::string& line, bool error);
  void draw_running_count();
  void clear_running_count();

  // The steps of one document.
  void begin(Document& document);
  bool prepare_folder(Document& document);
  bool clear_leftover_of_killed_run(const std::string& folder, const std::vector<std::string>& names);
  bool make_work_folder(Document& document);
  void remove_run_files(const std::string& folder, std::int32_t pages);
  bool move_into_folder(Document& document);
  void start_count(Document& document);
  void start_split(Document& document);
  void finish_split(Document& document, int exit_code);
  void refuse(Document& document, const std::string& why);
  void fail(Document& document, const std::string& why);
  void end(Document& document, Outcome outcome, const std::string& message);
  // Removes what the run made for the document; says what stayed, if anything.
  std::string remove_what_was_made(Document& document);
  void count_pages_seen(Document& document);

  static std::string page_path(const std::string& folder, std::int32_t page) {
    return join_path(join_path(folder, kOutputFolder), page_file_name(page));
  }

  const SplitRequest& request_;
  FileSystem& files_;
  ProcessInterface& processes_;
  std::string djvused_;
  std::string identity_;
  std::vector<std::unique_ptr<Document>> documents_;
  std::size_t drawn_ = 0;  // characters of the running count on the console
};

void SplitRun::say(const std::string& line, bool error) {
  clear_running_count();
  if (error) {
    processes_.print_error(line + "\n");
  } else {
    processes_.print(line + "\n");
  }
}

void SplitRun::clear_running_count() {
  if (drawn_ == 0) return;
  std::string blank(drawn_ + 2, ' ');
  blank.front() = blank.back() = '\r';
  processes_.print(blank);
  drawn_ = 0;
}

void SplitRun::draw_running_count() {
  if (!processes_.output_is_console()) return;
  std::string text;
  for (const auto& document : documents_) {
    if (document->outcome != Outcome::kRunning || !document->splitting) continue;
    if (!text.empty()) text += ", ";
    text += file_name_of(document->given) + " " + std::to_string(document->pages_seen) + "/" +
            std::to_string(document->pages);
  }
  if (text.empty()) return;
  text = "saving pages: " + text;
  // One line of an 80-column console, counted in characters, not bytes.
  std::size_t characters = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++characters > 79) {
      cut = i;
      --characters;
      break;
    }
  }
  text.resize(cut);
  const std::size_t pad = drawn_ > characters ? drawn_ - characters : 0;
  std::string line(1, '\r');
  line += text;
  line.append(pad, ' ');
  processes_.print(line);
  drawn_ = characters + pad;
}

void SplitRun::end(Document& document, Outcome outcome, const std::string& message) {
  document.outcome = outcome;
  document.process.reset();
  say(message, outcome != Outcome::kSplit);
}

void SplitRun::refuse(Document& document, const std::string& why) {
  const std::string left = remove_what_was_made(document);
  end(document, Outcome::kRefused, std::string(kProgram) + ": " + why + left);
}

void SplitRun::fail(Document& document, const std::string& why) {
  const std::string left = remove_what_was_made(document);
  end(document, Outcome::kFailed, std::string(kProgram) + ": " + document.given + ": " + why + left);
}

// Removes the files a run makes in a folder: the pages up to the count, the
// output folder, the script and the rest.
void SplitRun::remove_run_files(const std::string& folder, std::int32_t pages) {
  const std::string output = join_path(folder, kOutputFolder);
  if (files_.kind_of(output) == FileSystem::Kind::kFolder) {
    for (std::int32_t page = 1; page <= pages; ++page) {
      if (files_.kind_of(page_path(folder, page)) != FileSystem::Kind::kMissing) {
        files_.remove_file(page_path(folder, page));
      }
    }
    files_.remove_folder(output);
  }
  for (const std::string_view name :
       {kDocumentAlias, kCountFile, std::string_view(kSplitScriptFileName), kDjvusedLog, kRunMarker}) {
    if (files_.kind_of(join_path(folder, name)) != FileSystem::Kind::kMissing)
      files_.remove_file(join_path(folder, name));
  }
}

std::string SplitRun::remove_what_was_made(Document& document) {
  if (!document.work.empty() && document.work != document.folder) {
    remove_run_files(document.work, document.pages);
    files_.remove_folder(document.work);
  }
  if (!document.owns_folder) return "";
  const bool made_folder = !document.made_folders.empty();
  remove_run_files(document.folder, document.pages);
  for (auto folder = document.made_folders.rbegin(); folder != document.made_folders.rend(); ++folder) {
    files_.remove_folder(*folder);
  }

  std::string left;
  if (!document.work.empty() && document.work != document.folder &&
      files_.kind_of(document.work) != FileSystem::Kind::kMissing) {
    left = "; what could not be removed is still in " + document.work;
  }
  if (files_.kind_of(document.folder) == FileSystem::Kind::kMissing)
    return left.empty() ? "; nothing was kept" : left;
  const std::optional<std::vector<std::string>> names = files_.list_folder(document.folder);
  if (names && names->empty() && left.empty()) {
    return made_folder ? "; nothing was kept" : "; " + document.folder + " is empty again";
  }
  return "; what could not be removed is still in " + document.folder +
         (left.empty() ? "" : " and " + document.work);
}

// A folder that a run killed outright left: it names a process that has
// ended, and holds nothing but what a run makes. Emptied, it is this run's.
bool SplitRun::clear_leftover_of_killed_run(const std::string& folder,
                                            const std::vector<std::string>& names) {
  const std::string marker = join_path(folder, kRunMarker);
  if (std::find(names.begin(), names.end(), kRunMarker) == names.end()) return false;
  const std::optional<std::string> owner = files_.read_file(marker, 1024);
  if (!owner || processes_.still_running(*owner)) return false;
  const std::string output = join_path(folder, kOutputFolder);
  std::optional<std::vector<std::string>> pages;
  for (const std::string& name : names) {
    if (name == kOutputFolder) {
      pages = files_.list_folder(output);
      if (!pages || !std::all_of(pages->begin(), pages->end(), is_page_file_name)) return false;
    } else if (name != kDocumentAlias && name != kCountFile && name != kSplitScriptFileName &&
               name != kDjvusedLog && name != kRunMarker) {
      return false;
    }
  }
  if (pages) {
    for (const std::string& page : *pages) files_.remove_file(join_path(output, page));
    files_.remove_folder(output);
  }
  for (const std::string& name : names) {
    if (name != kOutputFolder && name != kRunMarker) files_.remove_file(join_path(folder, name));
  }
  files_.remove_file(marker);
  const auto left = files_.list_folder(folder);
  if (!left || !left->empty()) return false;
  say(std::string(kProgram) + ": removed what an interrupted run left in " + folder, false);
  return true;
}

// On Windows, djvused cannot work in a folder whose path the ANSI code page
// lacks letters for: it then works in a folder with a plain name of its own,
// and the pages move into DIR afterwards.
bool SplitRun::make_work_folder(Document& document) {
  const std::string absolute = files_.absolute_path(document.folder);
  if (processes_.can_run_in(absolute)) {
    document.work = document.folder;
    return true;
  }
  for (const std::string& place : processes_.places_for_work_folders(absolute)) {
    if (!processes_.can_run_in(place)) continue;
    // What runs killed outright left here goes first.
    for (const std::string& name : files_.list_folder(place).value_or(std::vector<std::string>{})) {
      const std::string folder = join_path(place, name);
      if (name.rfind(kWorkFolderPrefix, 0) != 0 || files_.kind_of(folder) != FileSystem::Kind::kFolder)
        continue;
      const auto names = files_.list_folder(folder);
      if (names && clear_leftover_of_killed_run(folder, *names)) files_.remove_folder(folder);
    }
    for (int number = 1; number <= 100; ++number) {
      const std::string folder = join_path(place, std::string(kWorkFolderPrefix) + std::to_string(number));
      if (files_.kind_of(folder) != FileSystem::Kind::kMissing || !files_.make_folder(folder)) continue;
      document.work = folder;
      if (files_.write_file(join_path(folder, kRunMarker), identity_) &&
          files_.make_folder(join_path(folder, kOutputFolder))) {
        return true;
      }
      refuse(document, "cannot write in the work folder " + folder);
      return false;
    }
  }
  refuse(document, "djvused cannot work in " + document.folder +
                       ", and no folder with a plain name could be made for it on that drive or in TEMP");
  return false;
}

// Moves the pages and the script from the work folder into DIR.
bool SplitRun::move_into_folder(Document& document) {
  if (document.work == document.folder) return true;
  for (std::int32_t page = 1; page <= document.pages; ++page) {
    const std::string from = page_path(document.work, page);
    if (files_.kind_of(from) == FileSystem::Kind::kMissing) continue;  // the check says so
    if (!files_.move_file(from, page_path(document.folder, page))) {
      fail(document, "cannot move " + from + " into " + join_path(document.folder, kOutputFolder));
      return false;
    }
  }
  const std::string script = join_path(document.work, kSplitScriptFileName);
  if (!files_.move_file(script, join_path(document.folder, kSplitScriptFileName))) {
    fail(document, "cannot move " + script + " into " + document.folder);
    return false;
  }
  return true;
}

bool SplitRun::prepare_folder(Document& document) {
  switch (files_.kind_of(document.folder)) {
    case FileSystem::Kind::kMissing: {
      // The missing folders from the top down, so that a failure can remove them again.
      document.owns_folder = true;
      std::vector<std::string> missing;
      for (std::string folder = document.folder;
           !folder.empty() && files_.kind_of(folder) == FileSystem::Kind::kMissing;
           folder = parent_path(folder)) {
        missing.push_back(folder);
        if (parent_path(folder) == folder) break;
      }
      for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!files_.make_folder(*folder)) {
          refuse(document, "cannot make the folder " + *folder);
          return false;
        }
        document.made_folders.push_back(*folder);
      }
      return true;
    }
    case FileSystem::Kind::kFolder: {
      const std::optional<std::vector<std::string>> names = files_.list_folder(document.folder);
      if (!names) {
        refuse(document, "cannot read the folder " + document.folder);
        return false;
      }
      document.owns_folder = names->empty() || clear_leftover_of_killed_run(document.folder, *names);
      if (document.owns_folder) return true;
      break;
    }
    default:
      break;
  }
  refuse(document, document.folder + " already exists and is not an empty directory");
  return false;
}

void SplitRun::begin(Document& document) {
  if (files_.kind_of(document.given) != FileSystem::Kind::kFile) {
    refuse(document, "no such document: " + document.given);
    return;
  }
  const std::string absolute = files_.absolute_path(document.given);
  const std::optional<std::string> header = files_.read_file(absolute, kDocumentHeaderSize);
  if (!header) {
    refuse(document, "cannot read " + document.given);
    return;
  }
  const bool indirect = is_indirect(header);
  if (indirect && !processes_.can_name(absolute)) {
    refuse(document,
           document.given +
               " is an indirect document, whose pages are files beside it, and djvused cannot be given "
               "its name here. Rename the folders on its path and the document with plain Latin letters "
               "and digits, or bundle it into one file (djvmcvt -b), and try again.");
    return;
  }
  if (!prepare_folder(document)) return;
  if (!files_.write_file(join_path(document.folder, kRunMarker), identity_)) {
    refuse(document, "cannot write in " + document.folder);
    return;
  }
  if (!files_.make_folder(join_path(document.folder, kOutputFolder))) {
    refuse(document, "cannot make " + join_path(document.folder, kOutputFolder));
    return;
  }
  if (!make_work_folder(document)) return;
  if (indirect) {
    document.source = absolute;
  } else if (files_.link_document(absolute, join_path(document.work, kDocumentAlias))) {
    document.source = std::string(kDocumentAlias);
  } else {
    refuse(document, "cannot link or copy " + document.given + " into " + document.work);
    return;
  }
  start_count(document);
}

void SplitRun::start_count(Document& document) {
  document.process =
      processes_.start(djvused_, {"-e", "n", document.source}, document.work, std::string(kCountFile));
  if (!document.process) fail(document, "cannot start djvused");
}

void SplitRun::start_split(Document& document) {
  const std::string script = split_script_text(document.pages);
  if (!files_.write_file(join_path(document.work, kSplitScriptFileName), script)) {
    fail(document, "cannot write " + join_path(document.work, kSplitScriptFileName));
    return;
  }
  document.splitting = true;
  document.process = processes_.start(djvused_, {document.source, "-f", std::string(kSplitScriptFileName)},
                                      document.work, std::string(kDjvusedLog));
  if (!document.process) fail(document, "cannot start djvused");
}

void SplitRun::count_pages_seen(Document& document) {
  while (document.pages_seen < document.pages &&
         files_.kind_of(page_path(document.work, document.pages_seen + 1)) == FileSystem::Kind::kFile) {
    ++document.pages_seen;
  }
}

void SplitRun::finish_split(Document& document, int exit_code) {
  const std::string said = first_line(files_.read_file(join_path(document.work, kDjvusedLog), 4096));
  if (!move_into_folder(document)) return;
  const std::string djvused_said = said.empty() ? "" : " (djvused: " + said + ")";
  for (std::int32_t page = 1; page <= document.pages; ++page) {
    const std::string path = page_path(document.folder, page);
    const std::optional<std::string> contents = files_.read_file(path, SIZE_MAX);
    const SavedPage state = contents ? check_saved_page(*contents) : SavedPage::kEmpty;
    if (!contents || state != SavedPage::kWhole) {
      const std::string what = !contents ? "is missing" : describe(state);
      fail(document, "page " + std::to_string(page) + " of " + std::to_string(document.pages) + ", " + path +
                         ", " + what + djvused_said +
                         (exit_code == 0 ? "" : ", status " + std::to_string(exit_code)));
      return;
    }
  }
  if (document.work != document.folder) {
    remove_run_files(document.work, 0);
    files_.remove_folder(document.work);
  } else {
    files_.remove_file(join_path(document.work, kDjvusedLog));
    if (document.source == kDocumentAlias) files_.remove_file(join_path(document.work, kDocumentAlias));
  }
  files_.remove_file(join_path(document.folder, kRunMarker));
  end(document, Outcome::kSplit,
      document.given + ": saved " + std::to_string(document.pages) + " pages in " +
          join_path(document.folder, kOutputFolder));
}

SplitRunResult SplitRun::run() {
  djvused_ = processes_.find_djvused();
  if (djvused_.empty()) {
    say(std::string(kProgram) + ": djvused not found; install DjVuLibre" +
            (kWindowsPaths ? " for Windows and put djvused.exe beside this program or on PATH"
                           : " (Debian: apt-get install djvulibre-bin)"),
        true);
    return {kCallRefused, false};
  }
  identity_ = processes_.identity();

  for (const std::string& given : request_.documents) {
    auto document = std::make_unique<Document>();
    document->given = given;
    document->folder = request_.folder ? *request_.folder : default_pages_folder(given);
    documents_.push_back(std::move(document));
  }
  const std::size_t jobs =
      static_cast<std::size_t>(request_.jobs > 0 ? request_.jobs : std::max(1, processes_.processor_count()));

  std::size_t next = 0;
  for (;;) {
    const auto running = static_cast<std::size_t>(
        std::count_if(documents_.begin(), documents_.end(),
                      [](const auto& document) { return document->process.has_value(); }));
    if (running < jobs && next < documents_.size() && !processes_.interrupted()) {
      begin(*documents_[next++]);
      continue;
    }
    if (running == 0 && (next == documents_.size() || processes_.interrupted())) break;

    const std::optional<ProcessEnd> ended = processes_.wait_for_one(kTick);
    if (processes_.interrupted()) {
      processes_.stop_all();
      for (const auto& document : documents_) {
        if (document->outcome == Outcome::kRunning && document->process) fail(*document, "interrupted");
      }
      break;
    }
    if (ended) {
      for (const auto& document : documents_) {
        if (document->process != ended->process) continue;
        document->process.reset();
        if (!document->splitting) {
          const std::optional<std::string> said =
              files_.read_file(join_path(document->work, kCountFile), 4096);
          files_.remove_file(join_path(document->work, kCountFile));
          document->pages = page_count_in(said);
          if (ended->exit_code != 0 || document->pages < 1) {
            const std::string words = first_line(said);
            fail(*document,
                 "djvused could not count its pages" + (words.empty() ? "" : " (djvused: " + words + ")"));
          } else {
            start_split(*document);
          }
        } else {
          finish_split(*document, ended->exit_code);
        }
      }
    }
    for (const auto& document : documents_) {
      if (document->outcome == Outcome::kRunning && document->splitting) count_pages_seen(*document);
    }
    draw_running_count();
  }
  clear_running_count();

  const bool interrupted = processes_.interrupted();
  const auto count = [this](Outcome outcome) {
    return static_cast<std::size_t>(
        std::count_if(documents_.begin(), documents_.end(),
                      [outcome](const auto& document) { return document->outcome == outcome; }));
  };
  const std::size_t split = count(Outcome::kSplit);
  const std::size_t failed = count(Outcome::kFailed);
  const std::size_t refused = count(Outcome::kRefused);
  if (documents_.size() > 1) {
    std::string summary =
        std::to_string(split) + " of " + std::to_string(documents_.size()) + " documents split";
    if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
    if (refused > 0) summary += ", " + std::to_string(refused) + " refused";
    const std::size_t not_begun = documents_.size() - split - failed - refused;
    if (not_begun > 0) summary += ", " + std::to_string(not_begun) + " not begun";
    say(summary, split != documents_.size());
  }
  if (interrupted)
    say(std::string(kProgram) + ": interrupted; what the run had made for unfinished documents is removed",
        true);
  int status = kSomeDocumentFailed;
  if (split == documents_.size()) status = kEveryDocumentSplit;
  if (refused == documents_.size()) status = kCallRefused;
  return {status, interrupted};
}

}  // namespace

std::string split_usage() {
  std::string text =
      "Splits multi-page DjVu documents into one document per page.\n"
      "\n"
      "usage: djvu-split-document [-j N] DOC.djvu [DIR]\n"
      "       djvu-split-document [-j N] DOC.djvu DOC.djvu...\n"
      "\n"
      "The pages of one document go to DIR/output/0001.djvu, 0002.djvu, ...;\n"
      "DIR is NAME-pages beside NAME.djvu unless given, and must be new or\n"
      "empty; script.txt, the djvused script that saved them, stays beside\n"
      "output. Each of several documents goes into its own NAME-pages.\n"
      "Every saved page is checked to be whole. Whatever fails, what the run\n"
      "made for that document is removed, so that the same command works again.\n"
      "\n"
      "  -j N    split N documents side by side (default: one per processor)\n"
      "  --      the names that follow are documents, even one beginning with -\n"
      "  -h, --help";
  text += kWindowsPaths
              ? ", /?  this text\n\nIt needs djvused.exe (DjVuLibre for Windows) beside it or on PATH.\n"
              : "  this text\n\nIt needs djvused (DjVuLibre) on PATH.\n";
  text +=
      "Exit status: 0 when every document was split; 1 when any failed (the\n"
      "others are kept); 2 when the call is refused, or its one document.\n";
  return text;
}

SplitRunResult run_split(const SplitRequest& request, FileSystem& files, ProcessInterface& processes) {
  switch (request.kind) {
    case SplitRequest::Kind::kHelp:
      processes.print(split_usage());
      return {kEveryDocumentSplit, false};
    case SplitRequest::Kind::kRefused:
      processes.print_error(std::string(kProgram) + ": " + request.refusal +
                            "\nusage: " + std::string(kProgram) + " [-j N] DOC.djvu [DIR]  (" +
                            std::string(kProgram) + " --help tells more)\n");
      return {kCallRefused, false};
    case SplitRequest::Kind::kSplit:
      break;
  }
  SplitRunResult result = SplitRun(request, files, processes).run();
  if (processes.alone_on_console() && !result.interrupted) {
    processes.print("\nPress any key to close this window.");
    processes.wait_for_key();
  }
  return result;
}
