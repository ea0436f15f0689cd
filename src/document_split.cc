#include "document_split.h"

#include <algorithm>
#include <cstdint>

#include "djvu_directory.h"
#include "djvused_listing.h"
#include "messages.h"
#include "page_names.h"
#include "page_writer.h"
#include "paths.h"
#include "saved_page_check.h"
#include "split_script_file.h"
#include "split_script_text.h"

namespace {

// The name of a work folder, followed by a number.
constexpr std::string_view kWorkFolderPrefix = "djvu-split-";

// The first line of what djvused wrote to its standard error, for a message;
// for the count, of what it wrote in its place, where it wrote anything.
std::string djvused_said(const ProcessEnd& end, bool for_the_count = false) {
  const bool output = end.output.find_first_not_of(" \t\r\n") != std::string::npos;
  const std::string& text = for_the_count && output ? end.output : end.errors;
  const std::size_t begin = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  const std::size_t end_of_line = std::min(text.find_first_of("\r\n", begin), text.size());
  const std::string words = text.substr(begin, std::min<std::size_t>(end_of_line - begin, 200));
  return words.empty() ? "" : format_message(tr(" (djvused: %s)"), {words});
}

// How djvused ended, for a message; empty for a clean exit.
std::string how_djvused_ended(const ProcessEnd& end) {
  // TRANSLATORS: %s names the signal, as in "signal 9 (Killed)".
  if (!end.signal.empty()) return format_message(tr(", djvused was ended by %s"), {end.signal});
  // TRANSLATORS: %s is djvused's exit status, a number.
  return end.exit_code == 0 ? "" : format_message(tr(", status %s"), {std::to_string(end.exit_code)});
}

}  // namespace

void DocumentSplit::end(Outcome outcome, const std::string& line) {
  outcome_ = outcome;
  process_.reset();
  close_document();
  if (outcome == Outcome::kSplit) {
    host_.report.say(line);
  } else {
    host_.report.say_error(line);
  }
  DocumentResult result;
  result.document = given_;
  result.folder = folder_path_;
  result.pages = counted_ ? pages_ : 0;
  result.output = folder_.path_of(kOutputFolder);
  result.message = line + after_the_line_;
  switch (outcome) {
    case Outcome::kRunning:
    case Outcome::kSplit:
      result.outcome = host_.dry_run ? "would split" : "split";
      for (std::size_t index = 0; index < chosen_.size(); ++index) {
        SavedFile file{chosen_[index], name_of(index), std::nullopt};
        if (!titles_.empty()) file.title = titles_[static_cast<std::size_t>(chosen_[index]) - 1];
        result.saved.push_back(std::move(file));
      }
      break;
    case Outcome::kFailed:
      result.outcome = "failed";
      break;
    case Outcome::kRefused:
      result.outcome = "refused";
      break;
  }
  host_.report.document_ended(result);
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
  const bool work_clean = !work_ || work_->remove_all();
  // TRANSLATORS: this and the next few end a message that says why a
  // document could not be split.
  const char* still_in_work = tr("; what could not be removed is still in %s");
  const std::string work_left = work_clean ? "" : format_message(still_in_work, {work_->path()});
  left_something_ = !work_clean;
  if (!claimed_folder_) return work_left;
  const bool made = folder_.made_folder();
  const bool clean = folder_.remove_all();
  if (host_.files.kind_of(folder_path_) == FileSystem::Kind::kMissing)
    return work_clean ? tr("; nothing was kept") : work_left;
  if (clean && work_clean)
    return made ? tr("; nothing was kept") : format_message(tr("; %s is empty again"), {folder_path_});
  left_something_ = true;
  if (work_)
    return format_message(
        tr("; what could not be removed is still in %s and %s, and the same command takes it "
           "over once it can be removed"),
        {folder_path_, work_->path()});
  return format_message(tr("; what could not be removed is still in %s, and the same command takes it over "
                           "once it can be removed"),
                        {folder_path_});
}

void DocumentSplit::read_ahead() {
  if (read_ahead_ || outcome_ != Outcome::kRunning) return;
  // What is not a document, begin refuses in its turn.
  if (host_.files.kind_of(given_) == FileSystem::Kind::kFile) read_ahead_ = look_at_document();
}

bool DocumentSplit::look_at_document() {
  absolute_ = host_.files.absolute_path(given_);
  const std::optional<std::string> header = host_.files.read_file(absolute_, kDjvuHeaderSize);
  if (!header) return false;
  // An indirect document keeps its pages in files beside it, which djvused
  // finds only through the document's own path. The most pages a document
  // can have are the files it is made of.
  const DjvuHeader look = look_at_djvu_header(*header);
  indirect_ = look.kind == DjvuHeader::Kind::kIndirect;
  most_pages_ = look.files;
  if (!host_.djvused_only) read_document(absolute_);
  return true;
}

void DocumentSplit::begin() {
  FileSystem& files = host_.files;
  if (!read_ahead_) {
    switch (files.kind_of(given_)) {
      case FileSystem::Kind::kFile:
        break;
      case FileSystem::Kind::kMissing:
        refuse(format_message(tr("no such document: %s"), {given_}));
        return;
      case FileSystem::Kind::kUnreachable:
        // TRANSLATORS: the second %s is the system's own word on why.
        refuse(format_message(tr("cannot reach %s: %s"), {given_, files.last_error()}));
        return;
      case FileSystem::Kind::kFolder:
      case FileSystem::Kind::kLink:
      case FileSystem::Kind::kOther:
        refuse(format_message(tr("%s is not a document but a folder or a device"), {given_}));
        return;
    }
    if (!look_at_document()) {
      refuse(format_message(tr("cannot read %s: %s"), {given_, files.last_error()}));
      return;
    }
  }
  if (!refusal_.empty()) {
    refuse(refusal_);
    return;
  }
  if (document_) {
    for (const std::int32_t page : chosen_of(document_->page_count())) {
      if (!document_->includes_a_circle(page)) continue;
      // TRANSLATORS: %s are the document's name and a page's number.
      refuse(format_message(tr("%s cannot be split: page %s includes shared files that include each other "
                               "in a circle"),
                            {given_, std::to_string(page)}));
      return;
    }
  }
  if (!djvused_note_.empty()) host_.report.say(djvused_note_);
  const std::string& absolute = absolute_;
  const bool indirect = indirect_;
  if (!document_ && !djvused_found()) return;
  if (!document_ && indirect && !host_.djvused_host.can_name(absolute)) {
    refuse(
        format_message(tr("%s is an indirect document, whose pages are files beside it, and djvused cannot "
                          "be given its name here. Rename the folders on its path and the document with "
                          "plain Latin letters and digits, or bundle it into one file (djvmcvt -b), and try "
                          "again."),
                       {given_}));
    return;
  }
  folder_.set_document(absolute);
  if (host_.dry_run) {
    plan(absolute);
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
    host_.report.say(
        format_message(tr("%s: removed what an interrupted run left in %s"), {kProgramName, folder_path_}));
  if (!folder_.make_output()) {
    fail(folder_.why());
    return;
  }
  if (document_) {
    split_itself();
    return;
  }
  if (!prepare_work_folder()) return;
  // djvused opens the document by its own path wherever it can be given
  // it, so that nothing of the document's needs removing afterwards (a hard
  // link to a read-only document on Windows could not be).
  if (indirect || host_.djvused_host.can_name(absolute)) {
    source_ = absolute;
  } else if (work().link_document()) {
    source_ = std::string(kDocumentAlias);
  } else {
    fail(work().why());
    return;
  }
  start_count();
}

void DocumentSplit::read_document(const std::string& absolute) {
  std::string why;
  DjvuDocument::NotRead not_read = DjvuDocument::NotRead::kLeftToDjvused;
  if (document_files_.open(absolute, why)) {
    document_ = DjvuDocument::read(document_files_.read_at(), why, &not_read);
    if (!document_files_.failure().empty()) why += " (" + document_files_.failure() + ")";
  } else {
    why = format_message(tr("cannot open it to read: %s"), {why});
  }
  if (document_) return;
  close_document();
  if (not_read == DjvuDocument::NotRead::kRefused) {
    // TRANSLATORS: the second %s says why, as in "its directory decodes to
    // far more than its bytes can hold".
    refusal_ = format_message(tr("%s cannot be split: %s"), {given_, why});
    return;
  }
  // TRANSLATORS: the second %s says why the program does not read the
  // document itself, as in "its directory does not add up".
  djvused_note_ = format_message(tr("%s: djvused splits it: %s"), {given_, why});
}

void DocumentSplit::close_document() { document_files_.close(); }

bool DocumentSplit::djvused_found() {
  if (!host_.djvused.empty()) return true;
  refuse(format_message(kWindowsPaths
                            ? tr("%s needs djvused, which was not found; install DjVuLibre for "
                                 "Windows and put djvused.exe beside this program or on PATH")
                            : tr("%s needs djvused, which was not found; install DjVuLibre (Debian: "
                                 "apt-get install djvulibre-bin)"),
                        {given_}));
  return false;
}

// The pages, read from the document and written as djvused's save-page-with
// writes them, each read back as it is written.
void DocumentSplit::split_itself() {
  if (!take_pages(document_->page_count())) return;
  name_from_directory();
  saving_ = true;
  planned_ = chosen_;
  if (host_.pages_side_by_side && start_page_writer()) return;
  std::string why = tr("its output folder is not held");
  const std::optional<FileSystem::Folder> output = folder_.held_output();
  if (!output || !write_pages(
                     host_.files,
                     {.document = *document_,
                      .document_files = document_files_,
                      .pages = chosen_,
                      .output = *output,
                      .output_path = folder_.path_of(kOutputFolder)},
                     [this] { return host_.processes.interrupted(); }, why)) {
    fail(why);
    return;
  }
  close_document();
  finish_split(ProcessEnd{}, PagesRead::kAsWritten);
}

// The work touches the document, its files and the output folder's handle,
// which the run leaves alone until it has ended.
bool DocumentSplit::start_page_writer() {
  const std::optional<FileSystem::Folder> output = folder_.held_output();
  if (!output) return false;
  process_ = host_.processes.start_work(
      [this, folder = *output, path = folder_.path_of(kOutputFolder)](const std::atomic<bool>& stop) {
        ProcessEnd end;
        const PagesToWrite to_write{.document = *document_,
                                    .document_files = document_files_,
                                    .pages = chosen_,
                                    .output = folder,
                                    .output_path = path};
        if (!write_pages(
                host_.files, to_write, [&stop] { return stop.load(); }, end.errors)) {
          end.exit_code = 1;
        }
        return end;
      });
  writing_ = process_.has_value();
  return writing_;
}

void DocumentSplit::finish_writing(const ProcessEnd& ended) {
  close_document();
  if (ended.exit_code == 0) {
    finish_split(ProcessEnd{}, PagesRead::kAsWritten);
  } else {
    fail(ended.errors);
  }
}

// On Windows, djvused cannot work in a folder whose path the ANSI code page
// lacks letters for: it then works in a folder with a plain name of its own,
// and the pages move into DIR afterwards.
bool DocumentSplit::prepare_work_folder() {
  const std::string absolute = host_.files.absolute_path(folder_path_);
  if (host_.djvused_host.can_run_in(absolute)) return true;
  for (const std::string& place : host_.djvused_host.places_for_work_folders(absolute)) {
    if (!host_.djvused_host.can_run_in(place)) continue;
    work_.emplace(host_.files, host_.run);
    work_->set_document(folder_.document());
    switch (work_->claim_work_folder(place, kWorkFolderPrefix)) {
      case RunFolder::Claim::kClaimed:
        if (!work_->taken_over().empty())
          host_.report.say(format_message(tr("%s: removed what an interrupted run left in %s"),
                                          {kProgramName, work_->path()}));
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
  fail(format_message(tr("djvused cannot work in %s, and no folder with a plain name could be made for it on "
                         "that drive or in TEMP"),
                      {folder_path_}));
  return false;
}

// djvused counts the pages and saves them in one process where the header
// tells how many pages there can be at most: "n", then the script of the
// pages chosen of that many. djvused holds back what it prints until it
// ends, so the count cannot come first; it stops, with status 10, at the
// first page past the last. Elsewhere it counts first, and is started again
// for the pages.
void DocumentSplit::start_count() {
  saving_ = most_pages_.has_value();
  if (saving_) {
    planned_ = chosen_of(*most_pages_);
    start_djvused(djvused_arguments(source_),
                  count_commands() + split_script_text_of(planned_, SavedIn::kCurrentFolder));
  } else {
    start_djvused(counting_arguments(source_), "");
  }
}

std::vector<std::string> DocumentSplit::djvused_arguments(const std::string& document) const {
  if (host_.names_from_titles) return {"-u", document};
  return {document};
}

std::string DocumentSplit::count_commands() const { return host_.names_from_titles ? "n\nls\n" : "n\n"; }

std::vector<std::string> DocumentSplit::counting_arguments(const std::string& document) const {
  if (host_.names_from_titles) return {"-u", "-e", "n; ls", document};
  return {"-e", "n", document};
}

// djvused works in output, held since it was made: it is given no path that
// another could turn into a link while it saves.
void DocumentSplit::start_djvused(const std::vector<std::string>& arguments, const std::string& input) {
  process_ = host_.processes.start(host_.djvused, arguments, work().path_of(kOutputFolder),
                                   work().held_output(), input);
  if (!process_) fail(format_message(tr("cannot start djvused: %s"), {host_.processes.last_error()}));
}

void DocumentSplit::start_split() {
  saving_ = true;
  planned_ = chosen_;
  start_djvused({source_}, split_script_text_of(planned_, SavedIn::kCurrentFolder));
}

void DocumentSplit::take_names(std::string_view listing) {
  if (!host_.names_from_titles) return;
  if (std::optional<std::vector<std::string>> titles = page_titles_in_listing(listing, pages_)) {
    titles_ = std::move(*titles);
    names_ = page_file_names(chosen_, titles_);
  } else {
    naming_words_ = tr("; its page titles could not be read, so its pages keep their numbers");
  }
}

void DocumentSplit::name_from_directory() {
  if (!host_.names_from_titles) return;
  titles_ = document_->titles();
  names_ = page_file_names(chosen_, titles_);
}

std::string DocumentSplit::name_of(std::size_t index) const {
  if (!saved_names_.empty()) return saved_names_[index];
  return names_.empty() ? RunFolder::page_name(chosen_[index]) : names_[index];
}

// The split is finished and marked so by its script: a page that cannot be
// renamed keeps its number, and is still a page of the split.
void DocumentSplit::name_pages() {
  if (names_.empty()) return;
  std::size_t named = 0;
  std::size_t kept = 0;
  std::string why_kept;
  for (std::size_t index = 0; index < chosen_.size(); ++index) {
    const std::int32_t page = chosen_[index];
    std::string name = RunFolder::page_name(page);
    if (names_[index] != name) {
      if (folder_.name_page(page, names_[index]) == FileSystem::Made::kMade) {
        name = names_[index];
        ++named;
      } else if (kept++ == 0) {
        why_kept = folder_.why();
      }
    }
    saved_names_.push_back(std::move(name));
  }
  // TRANSLATORS: follows "saved 9 pages in DIR/output"; %s counts pages.
  const char* named_words = tr_plural(", %s named after its title", ", %s named after their titles", named);
  naming_words_ = format_message(named_words, {std::to_string(named)});
  if (kept == 0) return;
  // TRANSLATORS: the second %s is why the pages could not be renamed.
  const char* kept_words = tr_plural("; %s keeps its number (%s)", "; %s keep their numbers (%s)", kept);
  naming_words_ += format_message(kept_words, {std::to_string(kept), why_kept});
}

std::vector<std::int32_t> DocumentSplit::chosen_of(std::int32_t page_count) const {
  if (host_.pages) return host_.pages->pages_of(page_count);
  std::vector<std::int32_t> pages(static_cast<std::size_t>(std::max(page_count, 0)));
  for (std::size_t index = 0; index < pages.size(); ++index)
    pages[index] = static_cast<std::int32_t>(index) + 1;
  return pages;
}

// What a run would do, found by looking alone: DIR as a claim would meet
// it, and the pages as djvused counts them where it can be given the
// document's name. Nothing is made, changed or removed.
void DocumentSplit::plan(const std::string& document) {
  if (const std::optional<std::string> why = folder_.look_before_claim(folder_path_, first_step_)) {
    refuse(*why);
    return;
  }
  if (document_) {
    if (!take_pages(document_->page_count())) return;
    name_from_directory();
    say_plan();
    return;
  }
  if (!host_.djvused_host.can_name(document)) {
    end(Outcome::kSplit, format_message(tr("%s: would save its pages in %s (djvused counts them as it runs)"),
                                        {given_, folder_.path_of(kOutputFolder)}) +
                             (first_step_.empty() ? "" : "; " + first_step_));
    return;
  }
  process_ = host_.processes.start(host_.djvused, counting_arguments(document), ".", std::nullopt, "");
  if (!process_) fail(format_message(tr("cannot start djvused: %s"), {host_.processes.last_error()}));
}

void DocumentSplit::finish_plan(const ProcessEnd& ended) {
  if (take_count(ended, true)) say_plan();
}

void DocumentSplit::say_plan() {
  // The first and last names, and "to" only where every page between is saved.
  const bool gapless =
      names_.empty() && chosen_.back() - chosen_.front() + 1 == static_cast<std::int32_t>(chosen_.size());
  std::string line = saved_pages(
      tr_plural("%s: would save %s page in %s", "%s: would save %s pages in %s", pages_),
      tr_plural("%s: would save %s of %s page in %s", "%s: would save %s of %s pages in %s", pages_));
  const std::string first = name_of(0);
  const std::string last = name_of(chosen_.size() - 1);
  if (chosen_.size() == 1) {
    // TRANSLATORS: this and the next three follow "would save 9 pages in
    // DIR/output"; each %s is the name of a page's file.
    line += format_message(tr(", %s"), {first});
  } else if (chosen_.size() == 2) {
    line += format_message(tr(", %s and %s"), {first, last});
  } else if (gapless) {
    line += format_message(tr(", %s to %s"), {first, last});
  } else {
    line += format_message(tr(", first %s, last %s"), {first, last});
  }
  line += naming_words_;
  if (!first_step_.empty()) line += "; " + first_step_;
  end(Outcome::kSplit, line);
}

// The count djvused printed, and the pages chosen of it; false, with the
// document ended, where there is no count or no page chosen. A djvused that
// also saved pages may end past the last one.
bool DocumentSplit::take_count(const ProcessEnd& ended, bool counted_alone) {
  // djvused.exe puts a byte order mark before what it prints in UTF-8 (-u).
  std::string_view output = ended.output;
  if (output.substr(0, 3) == "\xEF\xBB\xBF") output.remove_prefix(3);
  pages_ = page_count_in_text(output).value_or(0);
  if (pages_ < 1 || pages_ > most_pages_.value_or(INT32_MAX) || (counted_alone && ended.exit_code != 0)) {
    fail(tr("djvused could not count its pages") + djvused_said(ended, true) + how_djvused_ended(ended));
    return false;
  }
  if (!take_pages(pages_)) return false;
  take_names(output);
  return true;
}

bool DocumentSplit::take_pages(std::int32_t count) {
  pages_ = count;
  counted_ = true;
  chosen_ = chosen_of(pages_);
  if (!chosen_.empty()) return true;
  // TRANSLATORS: the last %s is the list of pages asked for, as in "5,3-9".
  refuse(format_message(tr_plural("%s has %s page, none of them among the pages asked for (%s)",
                                  "%s has %s pages, none of them among the pages asked for (%s)", pages_),
                        {given_, std::to_string(pages_), host_.pages->text()}));
  return false;
}

// The document's name, how many pages, and the output folder, in whole
// for every page, else in of_some, as "5 of 9 pages"; the form is that of
// the document's number of pages.
std::string DocumentSplit::saved_pages(const char* whole, const char* of_some) const {
  const std::string output = folder_.path_of(kOutputFolder);
  if (!host_.pages) return format_message(whole, {given_, std::to_string(pages_), output});
  return format_message(of_some, {given_, std::to_string(chosen_.size()), std::to_string(pages_), output});
}

void DocumentSplit::on_end(const ProcessEnd& ended) {
  process_.reset();
  if (writing_) {
    finish_writing(ended);
    return;
  }
  if (host_.dry_run) {
    finish_plan(ended);
    return;
  }
  if (saving_ && !most_pages_) {
    finish_split(ended);
    return;
  }
  if (!take_count(ended, !saving_)) return;
  if (!saving_) {
    start_split();
    return;
  }
  ProcessEnd end = ended;
  // Stopped past the last page, as it should, once every page is saved:
  // what it said of that page is no fault. djvused stops at its first
  // fault, so where a page is missing, what it said is why.
  if (end.exit_code == 10 && end.signal.empty() && !planned_.empty() && planned_.back() > pages_ &&
      std::all_of(chosen_.begin(), chosen_.end(),
                  [this](std::int32_t page) { return work().has_page(page); })) {
    end.exit_code = 0;
    end.errors.clear();
  }
  finish_split(end);
}

std::int32_t DocumentSplit::pages_saved() {
  while (static_cast<std::size_t>(pages_saved_) < planned_.size() &&
         work().has_page(planned_[static_cast<std::size_t>(pages_saved_)])) {
    ++pages_saved_;
  }
  return pages_saved_;
}

void DocumentSplit::finish_split(const ProcessEnd& ended, PagesRead read) {
  if (work_) {
    for (const std::int32_t page : chosen_) {
      if (!work_->has_page(page)) continue;  // the check says so
      if (!folder_.move_page_from(*work_, page)) {
        fail(folder_.why());
        return;
      }
    }
  }
  // Pages read back as they were written need only be there still: one
  // listing tells, or where it cannot be made, a look at each.
  std::optional<std::vector<std::string>> names;
  if (read == PagesRead::kAsWritten) names = folder_.output_files();
  if (names) std::sort(names->begin(), names->end());
  for (const std::int32_t page : chosen_) {
    if (read == PagesRead::kAsWritten) {
      if (names ? std::binary_search(names->begin(), names->end(), RunFolder::page_name(page))
                : folder_.has_page(page)) {
        continue;
      }
      // TRANSLATORS: "page 3 of 9, DIR/output/0003.djvu, is missing".
      fail(format_message(tr("page %s of %s, %s, is missing"),
                          {std::to_string(page), std::to_string(pages_), folder_.page_path(page)}));
      return;
    }
    const std::string path = folder_.page_path(page);
    const std::optional<std::string> contents = folder_.read_page(page);
    const SavedPage state = contents ? check_saved_page(*contents) : SavedPage::kEmpty;
    if (!contents || state != SavedPage::kWhole) {
      // TRANSLATORS: the last %s says what is wrong with the page's file,
      // as in "is missing" or "is cut short".
      fail(format_message(tr("page %s of %s, %s, %s"), {std::to_string(page), std::to_string(pages_), path,
                                                        !contents ? tr("is missing") : describe(state)}) +
           djvused_said(ended) + how_djvused_ended(ended));
      return;
    }
  }
  if (ended.exit_code != 0) {
    fail(tr("djvused failed") + djvused_said(ended) + how_djvused_ended(ended));
    return;
  }
  if (!folder_.write_script(split_script_text_of(chosen_))) {
    fail(folder_.why());
    return;
  }
  if (work_) work_->remove_all();
  name_pages();
  const bool marker_removed = folder_.remove_run_files();
  if (!marker_removed) after_the_line_ = "; " + folder_.why();
  end(Outcome::kSplit,
      saved_pages(tr_plural("%s: saved %s page in %s", "%s: saved %s pages in %s", pages_),
                  tr_plural("%s: saved %s of %s page in %s", "%s: saved %s of %s pages in %s", pages_)) +
          naming_words_);
  if (!marker_removed) host_.report.say_error(std::string(kProgramName) + ": " + folder_.why());
}
