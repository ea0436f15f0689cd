#include "split/document_split.h"

#include <algorithm>
#include <cstdint>

#include "djvu/djvu_directory.h"
#include "djvu/saved_page_check.h"
#include "messages/messages.h"
#include "platform/paths.h"
#include "split/djvused_commands.h"
#include "split/djvused_listing.h"
#include "split/page_names.h"
#include "split/page_writer.h"
#include "split/split_script_text.h"
#include "tool/split_script_file.h"

void DocumentSplit::end(Outcome outcome, const std::string& line) {
  outcome_ = outcome;
  step_ = Step::kEnded;
  process_.reset();
  close_document();
  if (outcome == Outcome::kSplit || outcome == Outcome::kAlreadySplit) {
    host_.report.say(line);
  } else {
    host_.report.say_error(line);
  }
  DocumentResult result;
  result.document = given_;
  result.folder = folders_.path();
  result.pages = pages_;
  result.output = folders_.output_path();
  result.message = after_the_line_.empty() ? line : with_clause(line, Clause::kTellsMore, after_the_line_);
  result.reason = reason_code(reason_);
  switch (outcome) {
    case Outcome::kRunning:
    case Outcome::kSplit:
    case Outcome::kAlreadySplit:
      result.outcome = outcome == Outcome::kAlreadySplit ? "already split"
                       : host_.dry_run                   ? "would split"
                                                         : "split";
      for (std::size_t index = 0; index < chosen_.size(); ++index) {
        SavedFile file{chosen_[index], name_of(index), std::nullopt};
        if (!titles_.empty()) file.title = titles_[static_cast<std::size_t>(chosen_[index]) - 1];
        result.saved.push_back(std::move(file));
      }
      break;
    case Outcome::kFailed:
      result.outcome = "failed";
      break;
    case Outcome::kInterrupted:
      result.outcome = "interrupted";
      break;
    case Outcome::kRefused:
      result.outcome = "refused";
      break;
  }
  host_.report.document_ended(result);
}

void DocumentSplit::refuse(const std::string& why, Reason reason) {
  reason_ = reason;
  stayed_ = folders_.remove_all();
  // TRANSLATORS: the program's name, then a whole message, as in why a
  // document is refused.
  end(Outcome::kRefused, with_what_stayed(format_message(tr("%s: %s"), {kProgramName, why}), stayed_));
}

void DocumentSplit::fail(const std::string& why, Reason reason) {
  reason_ = reason;
  stayed_ = folders_.remove_all();
  end(reason == Reason::kInterrupted ? Outcome::kInterrupted : Outcome::kFailed,
      // TRANSLATORS: the program's name, the document's, and why it failed.
      with_what_stayed(format_message(tr("%s: %s: %s"), {kProgramName, given_, why}), stayed_));
}

void DocumentSplit::interrupt() {
  // TRANSLATORS: why a split stopped, after the document's name, as in
  // "book.djvu: interrupted".
  fail(tr("interrupted"), Reason::kInterrupted);
}

void DocumentSplit::read_ahead() {
  if (read_ahead_ || step_ == Step::kEnded) return;
  // What is not a document, begin refuses in its turn.
  if (host_.files.kind_of(given_) == FileSystem::Kind::kFile) read_ahead_ = look_at_document();
}

void DocumentSplit::begin() {
  if (!look_again() || refused_before_claim() || ended_as_finished()) return;
  split_unless_refused();
}

void DocumentSplit::split_unless_refused() {
  if (!document_ && !djvused_can_split()) return;
  folders_.set_document(absolute_);
  if (host_.dry_run) {
    plan(absolute_);
    return;
  }
  if (!claim_folder()) return;
  if (document_) {
    split_itself();
  } else {
    split_with_djvused();
  }
}

bool DocumentSplit::look_again() {
  if (read_ahead_) return true;
  FileSystem& files = host_.files;
  switch (files.kind_of(given_)) {
    case FileSystem::Kind::kFile:
      break;
    case FileSystem::Kind::kMissing:
      refuse(format_message(tr("no such document: %s"), {given_}), Reason::kMissing);
      return false;
    case FileSystem::Kind::kUnreachable:
      // TRANSLATORS: the second %s is the system's own word on why.
      refuse(format_message(tr("cannot reach %s: %s"), {given_, files.last_error()}), Reason::kUnreachable);
      return false;
    case FileSystem::Kind::kFolder:
    case FileSystem::Kind::kLink:
    case FileSystem::Kind::kOther:
      refuse(format_message(tr("%s is not a document but a folder or a device"), {given_}),
             Reason::kNotAFile);
      return false;
  }
  if (look_at_document()) return true;
  refuse(format_message(tr("cannot read %s: %s"), {given_, files.last_error()}), Reason::kUnreadable);
  return false;
}

bool DocumentSplit::refused_before_claim() {
  if (!refusal_.empty()) {
    refuse(refusal_, refusal_reason_);
    return true;
  }
  if (!document_) return false;
  for (const std::int32_t page : chosen_of(document_->page_count())) {
    if (!document_->includes_a_circle(page)) continue;
    // TRANSLATORS: %s are the document's name and a page's number.
    refuse(format_message(tr("%s cannot be split: page %s includes shared files that include each other "
                             "in a circle"),
                          {given_, std::to_string(page)}),
           Reason::kUnreadable);
    return true;
  }
  return false;
}

bool DocumentSplit::djvused_can_split() {
  if (host_.djvused.empty()) {
    refuse(
        format_message(kWindowsPaths ? tr("%s needs djvused, which was not found; install DjVuLibre for "
                                          "Windows and put djvused.exe beside this program or on PATH")
                                     : tr("%s needs djvused, which was not found; install DjVuLibre (Debian: "
                                          "apt-get install djvulibre-bin)"),
                       {given_}),
        Reason::kNoDjvused);
    return false;
  }
  if (!indirect_ || host_.djvused_host.can_name(absolute_)) return true;
  refuse(format_message(tr("%s is an indirect document, whose pages are files beside it, and djvused cannot "
                           "be given its name here. Rename the folders on its path and the document with "
                           "plain Latin letters and digits, or bundle it into one file (djvmcvt -b), and try "
                           "again."),
                        {given_}),
         Reason::kUnnamable);
  return false;
}

bool DocumentSplit::claim_folder() {
  switch (folders_.claim()) {
    case RunFolder::Claim::kClaimed:
      break;
    case RunFolder::Claim::kRefused:
      refuse(folders_.why(), folders_.reason());
      return false;
    case RunFolder::Claim::kFailed:
      fail(folders_.why());
      return false;
  }
  if (!folders_.taken_over().empty())
    host_.report.say(format_message(tr("%s: removed what an interrupted run left in %s"),
                                    {kProgramName, folders_.path()}));
  if (folders_.make_output()) return true;
  fail(folders_.why());
  return false;
}

bool DocumentSplit::ended_as_finished() {
  std::optional<FinishedSplit> finished = FinishedSplit::look(host_.files, folders_.path());
  if (!finished) return false;
  if (document_) {
    if (!take_pages(document_->page_count())) return true;
    name_from_directory();
    return judge_finished_split(*finished);
  }
  if (!djvused_can_split()) return true;
  // Where djvused cannot be given the document's name, the claim refuses
  // DIR as any folder that is not empty.
  if (!host_.djvused_host.can_name(absolute_)) return false;
  start_count_alone(Step::kCheckingSplit, absolute_);
  return true;
}

// DIR is looked at again once djvused has counted: it was not held meanwhile.
void DocumentSplit::check_finished_split() {
  std::optional<FinishedSplit> finished = FinishedSplit::look(host_.files, folders_.path());
  if (!finished) {
    refuse(format_message(tr("%s already exists and is not an empty directory"), {folders_.path()}),
           Reason::kNotEmpty);
    return;
  }
  if (judge_finished_split(*finished)) return;
  finished.reset();  // its marker let go, for the claim to take over
  split_unless_refused();
}

bool DocumentSplit::judge_finished_split(FinishedSplit& finished) {
  // A stopped run's script that is not whole, as a power cut leaves one,
  // marks no finished split: its run is taken over as any other.
  if (finished.has_marker() && !finished.has_script(split_script_text_of(chosen_))) return false;
  bool ended = false;
  const std::optional<std::string> why = why_finished_split_differs(finished, ended);
  if (ended) return true;
  if (why) {
    // TRANSLATORS: DIR, the document, and what differs, as in "page 3 of 9,
    // DIR/output/0003.djvu, differs".
    refuse(format_message(tr("%s holds a split of another version of %s or of other pages (%s); it is left "
                             "as it is"),
                          {folders_.path(), given_, *why}),
           Reason::kAnotherSplit);
    return true;
  }
  std::string line = saved_pages(
      tr_plural("%s: already split: %s page in %s", "%s: already split: %s pages in %s", pages_),
      tr_plural("%s: already split: %s of %s page in %s", "%s: already split: %s of %s pages in %s", pages_));
  if (finished.has_marker() && host_.dry_run) {
    const char* words =
        // TRANSLATORS: goes on from "book.djvu: already split: 12 pages in DIR/output".
        tr("would remove the marker of the run that split it, which was stopped before it removed it");
    line = with_clause(line, Clause::kTellsMore, words);
  } else if (finished.has_marker()) {
    if (!finish_what_a_stopped_run_left(finished)) return true;
    const char* words =
        // TRANSLATORS: goes on from "book.djvu: already split: 12 pages in DIR/output".
        tr("the marker of the run that split it, which was stopped before it removed it, is removed now");
    line = with_clause(line, Clause::kTellsMore, words);
  }
  reason_ = Reason::kAlreadySplit;
  end(Outcome::kAlreadySplit, line);
  return true;
}

// The run that split it was stopped once its script was in place: its
// pages are whole, and what it left undone is done, under its marker's
// lock. A page that cannot be renamed keeps its number, as in any split.
bool DocumentSplit::finish_what_a_stopped_run_left(FinishedSplit& finished) {
  for (std::size_t index = 0; index < saved_names_.size() && !names_.empty(); ++index) {
    if (saved_names_[index] != names_[index] &&
        finished.rename(saved_names_[index], names_[index]) == FileSystem::Made::kMade)
      saved_names_[index] = names_[index];
  }
  if (finished.finish()) return true;
  // TRANSLATORS: the run's marker file, then the system's words for why.
  fail(format_message(tr("could not remove %s: %s"),
                      {join_path(folders_.path(), kRunMarker), finished.last_error()}));
  return false;
}

// Each page is looked for under the name a run gives it now, or under its
// number, which a page keeps where it could not be renamed.
std::optional<std::string> DocumentSplit::why_finished_split_differs(FinishedSplit& finished, bool& ended) {
  if (!finished.has_script(split_script_text_of(chosen_)))
    // TRANSLATORS: what differs in a folder that holds a split.
    return format_message(tr("its %s lists other pages"), {kSplitScriptFileName});
  const std::vector<std::string>& files = finished.files();
  const std::string output = folders_.output_path();
  std::string bytes;
  DjvuDocument::Buffers buffers;
  std::vector<std::string> found;
  for (std::size_t index = 0; index < chosen_.size(); ++index) {
    const std::int32_t page = chosen_[index];
    std::string name = name_of(index);
    if (!std::binary_search(files.begin(), files.end(), name)) name = RunFolder::page_name(page);
    const auto page_words = [&](const std::string& what) {
      // TRANSLATORS: "page 3 of 9, DIR/output/0003.djvu, is missing".
      return format_message(tr("page %s of %s, %s, %s"),
                            {std::to_string(page), std::to_string(pages_), join_path(output, name), what});
    };
    if (!std::binary_search(files.begin(), files.end(), name)) return page_words(tr("is missing"));
    if (document_) {
      if (!document_->page(document_files_.read_at(), page, bytes, buffers)) {
        ended = true;
        fail(format_message(tr("cannot read page %s: %s"),
                            {std::to_string(page), document_files_.why_not_read()}),
             Reason::kUnreadable);
        return std::nullopt;
      }
      // TRANSLATORS: what is wrong with a page's file in a folder that holds
      // a split, after "page 3 of 9, DIR/output/0003.djvu, ".
      if (finished.read(name, bytes.size() + 1) != bytes) return page_words(tr("differs"));
    } else {
      const std::optional<std::string> contents = finished.read(name, SIZE_MAX);
      if (!contents) return page_words(tr("is missing"));
      if (const SavedPage state = check_saved_page(*contents); state != SavedPage::kWhole)
        return page_words(describe(state));
    }
    found.push_back(std::move(name));
  }
  if (files.size() != chosen_.size())
    // TRANSLATORS: what differs in a folder that holds a split; %s is the
    // number of files.
    return format_message(tr_plural("%s holds %s file", "%s holds %s files", files.size()),
                          {output, std::to_string(files.size())});
  saved_names_ = std::move(found);
  return std::nullopt;
}

void DocumentSplit::split_itself() {
  if (!take_pages(document_->page_count())) return;
  name_from_directory();
  planned_ = chosen_;
  step_ = Step::kWriting;
  const std::optional<PagesToWrite> to_write = pages_to_write();
  if (to_write && host_.pages_side_by_side && start_page_writer(*to_write)) return;
  std::string why = tr("its output folder is not held");
  if (!to_write || !write_pages(
                       host_.files, *to_write, [this] { return host_.processes.interrupted(); }, why)) {
    if (host_.processes.interrupted()) {
      interrupt();
    } else {
      fail(why);
    }
    return;
  }
  close_document();
  finish_split(ProcessEnd{}, PagesRead::kAsWritten);
}

std::optional<PagesToWrite> DocumentSplit::pages_to_write() {
  const std::optional<FileSystem::Folder> output = folders_.folder().held_output();
  if (!output) return std::nullopt;
  return PagesToWrite{.document = *document_,
                      .document_files = document_files_,
                      .pages = chosen_,
                      .output = *output,
                      .output_path = folders_.output_path()};
}

// The work touches the document, its files and the output folder's handle,
// which the run leaves alone until it has ended.
bool DocumentSplit::start_page_writer(const PagesToWrite& to_write) {
  process_ = host_.processes.start_work([this, to_write](const std::atomic<bool>& stop) {
    ProcessEnd end;
    if (!write_pages(
            host_.files, to_write, [&stop] { return stop.load(); }, end.errors)) {
      end.exit_code = 1;
    }
    return end;
  });
  return process_.has_value();
}

void DocumentSplit::finish_writing(const ProcessEnd& ended) {
  close_document();
  if (ended.exit_code == 0) {
    finish_split(ProcessEnd{}, PagesRead::kAsWritten);
  } else {
    fail(ended.errors);
  }
}

void DocumentSplit::split_with_djvused() {
  const bool ready = folders_.prepare_for_djvused();
  if (!folders_.work_taken_over().empty())
    host_.report.say(format_message(tr("%s: removed what an interrupted run left in %s"),
                                    {kProgramName, folders_.work_taken_over()}));
  if (!ready) {
    fail(folders_.why());
    return;
  }
  // djvused opens the document by its own path wherever it can be given
  // it, so that nothing of the document's needs removing afterwards (a hard
  // link to a read-only document on Windows could not be).
  if (indirect_ || host_.djvused_host.can_name(absolute_)) {
    source_ = absolute_;
  } else if (folders_.djvused_folder().link_document()) {
    source_ = std::string(kDocumentAlias);
  } else {
    fail(folders_.djvused_folder().why());
    return;
  }
  say_why_djvused_splits();
  start_count();
}

// djvused counts the pages and saves them in one process where the header
// tells how many pages there can be at most: "n", then the script of the
// pages chosen of that many. djvused holds back what it prints until it
// ends, so the count cannot come first; it stops, with status 10, at the
// first page past the last. Elsewhere it counts first, and is started again
// for the pages.
void DocumentSplit::start_count() {
  if (most_pages_) {
    planned_ = chosen_of(*most_pages_);
    start_djvused(
        Step::kCountingAndSaving, djvused_arguments(source_, host_.names_from_titles()),
        count_commands(host_.names_from_titles()) + split_script_text_of(planned_, SavedIn::kCurrentFolder));
  } else {
    start_djvused(Step::kCounting, counting_arguments(source_, host_.names_from_titles()), "");
  }
}

// djvused works in output, held since it was made: it is given no path that
// another could turn into a link while it saves.
void DocumentSplit::start_djvused(Step step, const std::vector<std::string>& arguments,
                                  const std::string& input) {
  step_ = step;
  RunFolder& folder = folders_.djvused_folder();
  process_ = host_.processes.start(host_.djvused, arguments, folder.path_of(kOutputFolder),
                                   folder.held_output(), input);
  fail_unless_started();
}

// It works in the current folder, and is given no folder of the run's.
void DocumentSplit::start_count_alone(Step step, const std::string& document) {
  step_ = step;
  process_ = host_.processes.start(host_.djvused, counting_arguments(document, host_.names_from_titles()),
                                   ".", std::nullopt, "");
  fail_unless_started();
}

void DocumentSplit::fail_unless_started() {
  if (!process_)
    fail(format_message(tr("cannot start djvused: %s"), {host_.processes.last_error()}),
         Reason::kDjvusedFailed);
}

void DocumentSplit::start_split() {
  planned_ = chosen_;
  start_djvused(Step::kSaving, {source_}, split_script_text_of(planned_, SavedIn::kCurrentFolder));
}

// What a run would do, found by looking alone: DIR as a claim would meet
// it, and the pages as djvused counts them where it can be given the
// document's name. Nothing is made, changed or removed.
void DocumentSplit::plan(const std::string& document) {
  if (const std::optional<std::string> why = folders_.look_before_claim(first_step_)) {
    refuse(*why, folders_.reason());
    return;
  }
  if (document_) {
    if (!take_pages(document_->page_count())) return;
    name_from_directory();
    say_plan();
    return;
  }
  say_why_djvused_splits();
  if (!host_.djvused_host.can_name(document)) {
    std::string line = format_message(tr("%s: would save its pages in %s (djvused counts them as it runs)"),
                                      {given_, folders_.output_path()});
    if (!first_step_.empty()) line = with_clause(line, Clause::kTellsMore, first_step_);
    end(Outcome::kSplit, line);
    return;
  }
  start_count_alone(Step::kPlanning, document);
}

void DocumentSplit::finish_plan(const ProcessEnd& ended) {
  if (take_count(ended, true)) say_plan();
}

void DocumentSplit::on_end(const ProcessEnd& ended) {
  process_.reset();
  switch (step_) {
    case Step::kWriting:
      finish_writing(ended);
      break;
    case Step::kPlanning:
      finish_plan(ended);
      break;
    case Step::kCheckingSplit:
      if (take_count(ended, true)) check_finished_split();
      break;
    case Step::kCounting:
      if (take_count(ended, true)) start_split();
      break;
    case Step::kCountingAndSaving:
      if (take_count(ended, false)) finish_split(forgiven_past_the_last(ended));
      break;
    case Step::kSaving:
      finish_split(ended);
      break;
    case Step::kNotBegun:
    case Step::kEnded:
      break;
  }
}

// djvused stops at its first fault, so where a page is missing, what it
// said is why.
ProcessEnd DocumentSplit::forgiven_past_the_last(const ProcessEnd& ended) {
  ProcessEnd end = ended;
  RunFolder& folder = folders_.djvused_folder();
  if (end.exit_code == 10 && end.signal.empty() && !planned_.empty() && planned_.back() > pages_ &&
      std::all_of(chosen_.begin(), chosen_.end(),
                  [&folder](std::int32_t page) { return folder.has_page(page); })) {
    end.exit_code = 0;
    end.errors.clear();
  }
  return end;
}

void DocumentSplit::finish_split(const ProcessEnd& ended, PagesRead read) {
  if (!folders_.gather_pages(chosen_)) {
    fail(folders_.why());
    return;
  }
  if (const std::optional<std::string> why = why_pages_are_not_whole(ended, read)) {
    fail(*why, Reason::kNotWhole);
    return;
  }
  if (ended.exit_code != 0) {
    fail(after_why_not_read(with_djvused_end(tr("djvused failed"), ended), ended), Reason::kDjvusedFailed);
    return;
  }
  RunFolder& folder = folders_.folder();
  if (!folder.write_script(split_script_text_of(chosen_))) {
    fail(folder.why());
    return;
  }
  folders_.remove_work_folder();
  name_pages();
  const bool marker_removed = folder.remove_run_files();
  const std::string line = with_naming(
      saved_pages(tr_plural("%s: saved %s page in %s", "%s: saved %s pages in %s", pages_),
                  tr_plural("%s: saved %s of %s page in %s", "%s: saved %s of %s pages in %s", pages_)));
  if (!marker_removed) after_the_line_ = folder.why();
  end(Outcome::kSplit, line);
  if (!marker_removed) {
    // TRANSLATORS: the program's name, then a whole message, as in why a
    // document is refused.
    host_.report.say_error(format_message(tr("%s: %s"), {kProgramName, folder.why()}));
  }
}

std::optional<std::string> DocumentSplit::why_pages_are_not_whole(const ProcessEnd& ended, PagesRead read) {
  RunFolder& folder = folders_.folder();
  // Pages read back as they were written need only be there still: one
  // listing tells, or where it cannot be made, a look at each.
  std::optional<std::vector<std::string>> names;
  if (read == PagesRead::kAsWritten) names = folder.output_files();
  if (names) std::sort(names->begin(), names->end());
  for (const std::int32_t page : chosen_) {
    if (read == PagesRead::kAsWritten) {
      if (names ? std::binary_search(names->begin(), names->end(), RunFolder::page_name(page))
                : folder.has_page(page)) {
        continue;
      }
      // TRANSLATORS: "page 3 of 9, DIR/output/0003.djvu, is missing".
      return format_message(tr("page %s of %s, %s, is missing"),
                            {std::to_string(page), std::to_string(pages_), folder.page_path(page)});
    }
    const std::optional<std::string> contents = folder.read_page(page);
    const SavedPage state = contents ? check_saved_page(*contents) : SavedPage::kEmpty;
    if (contents && state == SavedPage::kWhole) continue;
    return after_why_not_read(
        with_djvused_end(
            // TRANSLATORS: the last %s says what is wrong with the page's file,
            // as in "is missing" or "is cut short".
            format_message(tr("page %s of %s, %s, %s"),
                           {std::to_string(page), std::to_string(pages_), folder.page_path(page),
                            !contents ? tr("is missing") : describe(state)}),
            ended),
        ended);
  }
  return std::nullopt;
}

void DocumentSplit::read_document(const std::string& absolute) {
  std::string why;
  DjvuDocument::NotRead not_read = DjvuDocument::NotRead::kLeftToDjvused;
  if (document_files_.open(absolute, why)) {
    document_ = DjvuDocument::read(document_files_.read_at(), why, &not_read);
    if (!document_files_.failure().empty()) {
      // TRANSLATORS: why the program does not read a document itself, then
      // the system's words on a file of it that could not be read.
      why = format_message(tr("%s (%s)"), {why, document_files_.failure()});
    }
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
  why_not_read_ = why;
  // TRANSLATORS: the second %s says why the program does not read the
  // document itself, as in "its directory does not add up".
  djvused_note_ = format_message(tr("%s: djvused splits it: %s"), {given_, why});
}

void DocumentSplit::close_document() { document_files_.close(); }

void DocumentSplit::say_why_djvused_splits() {
  if (!djvused_note_.empty()) host_.report.say(djvused_note_);
}

std::string DocumentSplit::after_why_not_read(const std::string& djvused_failure, const ProcessEnd& ended,
                                              bool counting) const {
  // A djvused that was stopped, or that saved pages a full disk cut short
  // and ended well, failed for no cause in the document.
  if (why_not_read_.empty() || !ended.signal.empty() || (!counting && ended.exit_code == 0))
    return djvused_failure;
  return with_clause(why_not_read_, Clause::kTellsMore, djvused_failure);
}

std::optional<std::int32_t> DocumentSplit::pages_in_directory() {
  std::string why;
  if (!document_files_.open(absolute_, why)) return std::nullopt;
  const std::optional<std::int32_t> pages = DjvuDocument::listed_pages(document_files_.read_at());
  close_document();
  return pages;
}

bool DocumentSplit::look_at_document() {
  absolute_ = host_.files.absolute_path(given_);
  const std::optional<std::string> header = host_.files.read_file(absolute_, kDjvuHeaderSize);
  if (!header) return false;
  // djvused is never given what is not a DjVu document, which it cannot
  // split: it would fail only after DIR is made, in words of its own.
  if (!begins_as_djvu_document(*header)) {
    refusal_ = format_message(tr("%s is not a DjVu document"), {given_});
    refusal_reason_ = Reason::kNotDjvu;
    return true;
  }
  // An indirect document keeps its pages in files beside it, which djvused
  // finds only through the document's own path. The most pages a document
  // can have are the files it is made of.
  const DjvuHeader look = look_at_djvu_header(*header);
  indirect_ = look.kind == DjvuHeader::Kind::kIndirect;
  most_pages_ = look.files;
  if (!host_.djvused_only) read_document(absolute_);
  // For the running count of djvused's pages before djvused has counted,
  // where there is one.
  if (!document_ && refusal_.empty() && host_.report.draws_running_count())
    listed_pages_ = pages_in_directory();
  return true;
}

void DocumentSplit::take_names(std::string_view listing) {
  if (!host_.names_from_titles()) return;
  if (std::optional<std::vector<std::string>> titles = page_titles_in_listing(listing, pages_)) {
    titles_ = std::move(*titles);
    names_ = names_of_titles();
  } else {
    naming_.emplace_back(Clause::kTellsMore,
                         tr("its page titles could not be read, so its pages keep their numbers"));
  }
}

void DocumentSplit::name_from_directory() {
  if (!host_.names_from_titles()) return;
  titles_ = document_->titles();
  names_ = names_of_titles();
}

std::vector<std::string> DocumentSplit::names_of_titles() const {
  return host_.naming == PageNaming::kNumberThenTitle ? numbered_page_file_names(chosen_, titles_)
                                                      : page_file_names(chosen_, titles_);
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
      if (folders_.folder().name_page(page, names_[index]) == FileSystem::Made::kMade) {
        name = names_[index];
        ++named;
      } else if (kept++ == 0) {
        why_kept = folders_.folder().why();
      }
    }
    saved_names_.push_back(std::move(name));
  }
  // TRANSLATORS: goes on from "saved 9 pages in DIR/output"; %s counts pages.
  const char* named_words = tr_plural("%s named after its title", "%s named after their titles", named);
  naming_.emplace_back(Clause::kGoesOn, format_message(named_words, {std::to_string(named)}));
  if (kept == 0) return;
  // TRANSLATORS: the second %s is why the pages could not be renamed.
  const char* kept_words = tr_plural("%s keeps its number (%s)", "%s keep their numbers (%s)", kept);
  naming_.emplace_back(Clause::kTellsMore, format_message(kept_words, {std::to_string(kept), why_kept}));
}

std::string DocumentSplit::with_naming(std::string line) const {
  for (const auto& [clause, words] : naming_) line = with_clause(line, clause, words);
  return line;
}

std::vector<std::int32_t> DocumentSplit::chosen_of(std::int32_t page_count) const {
  if (host_.pages) return host_.pages->pages_of(page_count);
  std::vector<std::int32_t> pages(static_cast<std::size_t>(std::max(page_count, 0)));
  for (std::size_t index = 0; index < pages.size(); ++index)
    pages[index] = static_cast<std::int32_t>(index) + 1;
  return pages;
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
  // The names go on from "would save 9 pages in DIR/output".
  std::string names = first;
  if (chosen_.size() == 2) {
    // TRANSLATORS: the names of the two pages' files to be saved.
    names = format_message(tr("%s and %s"), {first, last});
  } else if (chosen_.size() > 2 && gapless) {
    // TRANSLATORS: the names of the first and last of the pages' files to be
    // saved, every page between them saved too.
    names = format_message(tr("%s to %s"), {first, last});
  } else if (chosen_.size() > 2) {
    // TRANSLATORS: the names of the first and last of the pages' files to be
    // saved, some pages between them not.
    names = format_message(tr("first %s, last %s"), {first, last});
  }
  line = with_naming(with_clause(line, Clause::kGoesOn, names));
  if (!first_step_.empty()) line = with_clause(line, Clause::kTellsMore, first_step_);
  end(Outcome::kSplit, line);
}

// The count djvused printed, and the pages chosen of it; false, with the
// document ended, where there is no count or no page chosen. A djvused that
// also saved pages may end past the last one.
bool DocumentSplit::take_count(const ProcessEnd& ended, bool counted_alone) {
  const std::string_view output = printed_by_djvused(ended);
  const std::int32_t count = page_count_in_text(output).value_or(0);
  if (count < 1 || count > most_pages_.value_or(INT32_MAX) || (counted_alone && ended.exit_code != 0)) {
    fail(after_why_not_read(with_djvused_end(tr("djvused could not count its pages"), ended, true), ended,
                            true),
         Reason::kDjvusedFailed);
    return false;
  }
  if (!take_pages(count)) return false;
  take_names(output);
  return true;
}

bool DocumentSplit::take_pages(std::int32_t count) {
  pages_ = count;
  chosen_ = chosen_of(pages_);
  if (!chosen_.empty()) return true;
  // TRANSLATORS: the last %s is the list of pages asked for, as in "5,3-9".
  refuse(format_message(tr_plural("%s has %s page, none of them among the pages asked for (%s)",
                                  "%s has %s pages, none of them among the pages asked for (%s)", pages_),
                        {given_, std::to_string(pages_), host_.pages->text()}),
         Reason::kNoPages);
  return false;
}

// The document's name, how many pages, and the output folder, in whole
// for every page, else in of_some, as "5 of 9 pages"; the form is that of
// the document's number of pages.
std::string DocumentSplit::saved_pages(const char* whole, const char* of_some) const {
  const std::string output = folders_.output_path();
  if (!host_.pages) return format_message(whole, {given_, std::to_string(pages_), output});
  return format_message(of_some, {given_, std::to_string(chosen_.size()), std::to_string(pages_), output});
}

std::int32_t DocumentSplit::pages() const {
  if (!chosen_.empty() || step_ != Step::kCountingAndSaving || !listed_pages_)
    return static_cast<std::int32_t>(chosen_.size());
  return static_cast<std::int32_t>(chosen_of(*listed_pages_).size());
}

std::int32_t DocumentSplit::pages_saved() {
  while (static_cast<std::size_t>(pages_saved_) < planned_.size() &&
         folders_.djvused_folder().has_page(planned_[static_cast<std::size_t>(pages_saved_)])) {
    ++pages_saved_;
  }
  return pages_saved_;
}
