#include "document_split.h"

#include <algorithm>
#include <cstdint>

#include "paths.h"
#include "saved_page_check.h"
#include "split_script_file.h"
#include "split_script_text.h"

namespace {

// The name of a work folder, followed by a number.
constexpr std::string_view kWorkFolderPrefix = "djvu-split-";
// Enough of a document to tell an indirect one: "AT&T", FORM, length,
// DJVM, DIRM, length, and the DIRM's flags.
constexpr std::size_t kDocumentHeaderSize = 25;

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

// How djvused ended, for a message; empty for a clean exit.
std::string how_djvused_ended(const ProcessEnd& end) {
  if (!end.signal.empty()) return ", djvused was ended by " + end.signal;
  return end.exit_code == 0 ? "" : ", status " + std::to_string(end.exit_code);
}

}  // namespace

void DocumentSplit::end(Outcome outcome, const std::string& line) {
  outcome_ = outcome;
  process_.reset();
  if (outcome == Outcome::kSplit) {
    host_.report.say(line);
  } else {
    host_.report.say_error(line);
  }
}

void DocumentSplit::refuse(const std::string& why) {
  const std::string left = remove_what_was_made();
  end(Outcome::kRefused, std::string(kProgramName) + ": " + why + left);
}

void DocumentSplit::fail(const std::string& why) {
  const std::string left = remove_what_was_made();
  end(Outcome::kFailed, std::string(kProgramName) + ": " + given_ + ": " + why + left);
}

std::string DocumentSplit::remove_what_was_made() {
  std::string left;
  if (work_ && !work_->remove_all()) left = "; what could not be removed is still in " + work_->path();
  if (!claimed_folder_) return left;
  const bool made = folder_.made_folder();
  const bool clean = folder_.remove_all();
  if (host_.files.kind_of(folder_path_) == FileSystem::Kind::kMissing)
    return left.empty() ? "; nothing was kept" : left;
  if (clean && left.empty()) return made ? "; nothing was kept" : "; " + folder_path_ + " is empty again";
  return "; what could not be removed is still in " + folder_path_ + (work_ ? " and " + work_->path() : "");
}

void DocumentSplit::begin() {
  FileSystem& files = host_.files;
  if (files.kind_of(given_) != FileSystem::Kind::kFile) {
    refuse("no such document: " + given_);
    return;
  }
  const std::string absolute = files.absolute_path(given_);
  const std::optional<std::string> header = files.read_file(absolute, kDocumentHeaderSize);
  if (!header) {
    fail("cannot read it: " + files.last_error());
    return;
  }
  const bool indirect = is_indirect(header);
  if (indirect && !host_.djvused_host.can_name(absolute)) {
    refuse(given_ +
           " is an indirect document, whose pages are files beside it, and djvused cannot be given "
           "its name here. Rename the folders on its path and the document with plain Latin letters "
           "and digits, or bundle it into one file (djvmcvt -b), and try again.");
    return;
  }
  switch (folder_.claim(folder_path_)) {
    case RunFolder::Claim::kClaimed:
      break;
    case RunFolder::Claim::kRefused:
      refuse(folder_.why());
      return;
    case RunFolder::Claim::kFailed:
      // What a failed claim made, it has removed itself.
      fail(folder_.why());
      return;
  }
  claimed_folder_ = true;
  if (!folder_.taken_over().empty())
    host_.report.say(std::string(kProgramName) + ": removed what an interrupted run left in " + folder_path_);
  if (!folder_.make_output()) {
    fail(folder_.why());
    return;
  }
  if (!prepare_work_folder()) return;
  if (indirect) {
    source_ = absolute;
  } else if (work().link_document(absolute)) {
    source_ = std::string(kDocumentAlias);
  } else {
    fail(work().why());
    return;
  }
  start_count();
}

// On Windows, djvused cannot work in a folder whose path the ANSI code page
// lacks letters for: it then works in a folder with a plain name of its own,
// and the pages move into DIR afterwards.
bool DocumentSplit::prepare_work_folder() {
  const std::string absolute = host_.files.absolute_path(folder_path_);
  if (host_.djvused_host.can_run_in(absolute)) return true;
  for (const std::string& place : host_.djvused_host.places_for_work_folders(absolute)) {
    if (!host_.djvused_host.can_run_in(place)) continue;
    work_.emplace(host_.files, host_.processes, host_.run);
    switch (work_->claim_work_folder(place, kWorkFolderPrefix)) {
      case RunFolder::Claim::kClaimed:
        if (!work_->taken_over().empty())
          host_.report.say(std::string(kProgramName) + ": removed what an interrupted run left in " +
                           work_->path());
        if (work_->make_output()) return true;
        fail(work_->why());
        return false;
      case RunFolder::Claim::kFailed:
        fail(work_->why());
        return false;
      case RunFolder::Claim::kRefused:
        work_.reset();
        break;
    }
  }
  fail("djvused cannot work in " + folder_path_ +
       ", and no folder with a plain name could be made for it on that drive or in TEMP");
  return false;
}

void DocumentSplit::start_count() {
  work().expect(kCountFile);
  process_ =
      host_.processes.start(host_.djvused, {"-e", "n", source_}, work().path(), std::string(kCountFile));
  if (!process_) fail("cannot start djvused: " + host_.processes.last_error());
}

void DocumentSplit::start_split() {
  if (!work().write(kScriptInProgress, split_script_text(pages_))) {
    fail(work().why());
    return;
  }
  saving_ = true;
  work().expect(kDjvusedLog);
  process_ = host_.processes.start(host_.djvused, {source_, "-f", std::string(kScriptInProgress)},
                                   work().path(), std::string(kDjvusedLog));
  if (!process_) fail("cannot start djvused: " + host_.processes.last_error());
}

void DocumentSplit::on_end(const ProcessEnd& ended) {
  process_.reset();
  if (saving_) {
    finish_split(ended);
    return;
  }
  const std::optional<std::string> said = host_.files.read_file(work().path_of(kCountFile), 4096);
  pages_ = page_count_in(said);
  if (ended.exit_code != 0 || pages_ < 1) {
    const std::string words = first_line(said);
    fail("djvused could not count its pages" + (words.empty() ? "" : " (djvused: " + words + ")") +
         how_djvused_ended(ended));
    return;
  }
  start_split();
}

std::int32_t DocumentSplit::pages_saved() {
  while (pages_saved_ < pages_ &&
         host_.files.kind_of(work().page_path(pages_saved_ + 1)) == FileSystem::Kind::kFile) {
    ++pages_saved_;
  }
  return pages_saved_;
}

void DocumentSplit::finish_split(const ProcessEnd& ended) {
  FileSystem& files = host_.files;
  const std::string said = first_line(files.read_file(work().path_of(kDjvusedLog), 4096));
  if (work_) {
    for (std::int32_t page = 1; page <= pages_; ++page) {
      if (files.kind_of(work_->page_path(page)) == FileSystem::Kind::kMissing) continue;  // the check says so
      if (!folder_.move_page_from(*work_, page)) {
        fail(folder_.why());
        return;
      }
    }
  }
  const std::string djvused_said = said.empty() ? "" : " (djvused: " + said + ")";
  for (std::int32_t page = 1; page <= pages_; ++page) {
    const std::string path = folder_.page_path(page);
    const std::optional<std::string> contents = files.read_file(path, SIZE_MAX);
    const SavedPage state = contents ? check_saved_page(*contents) : SavedPage::kEmpty;
    if (!contents || state != SavedPage::kWhole) {
      const std::string what = !contents ? "is missing" : describe(state);
      fail("page " + std::to_string(page) + " of " + std::to_string(pages_) + ", " + path + ", " + what +
           djvused_said + how_djvused_ended(ended));
      return;
    }
  }
  // script.txt in DIR marks the split as finished: no later run takes it over.
  if (!folder_.finish_script_from(work())) {
    fail(folder_.why());
    return;
  }
  if (work_) work_->remove_all();
  const bool marker_removed = folder_.remove_run_files();
  end(Outcome::kSplit,
      given_ + ": saved " + std::to_string(pages_) + " pages in " + folder_.path_of(kOutputFolder));
  if (!marker_removed) host_.report.say_error(std::string(kProgramName) + ": " + folder_.why());
}
