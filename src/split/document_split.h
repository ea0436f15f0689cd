#ifndef DJVU_SPLIT_SCRIPT_DOCUMENT_SPLIT_H_
#define DJVU_SPLIT_SCRIPT_DOCUMENT_SPLIT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "djvu/djvu_document.h"
#include "messages/messages.h"
#include "platform/djvused_host.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "split/document_files.h"
#include "split/document_folders.h"
#include "split/finished_split.h"
#include "split/outcome_reason.h"
#include "split/page_names.h"
#include "split/page_selection.h"
#include "split/page_writer.h"
#include "split/run_folder.h"
#include "split/split_report.h"

// What the documents of one call share.
struct SplitHost {
  FileSystem& files;
  Processes& processes;
  DjvusedHost& djvused_host;
  SplitReport& report;
  std::string djvused;  // its path
  RunIdentity run;
  std::optional<PageSelection> pages;       // the pages to save; all where none
  bool dry_run = false;                     // look, say what would be done, and do nothing
  PageNaming naming = PageNaming::kNumber;  // how the saved pages are named
  bool djvused_only = false;                // djvused splits every document, even one the program reads
  // Whether the pages of each document that the program reads itself are
  // written as work beside the others (Processes::start_work), so that
  // several go on at once, rather than in the run's own course.
  bool pages_side_by_side = false;

  // Whether the pages' titles are read, for their names.
  bool names_from_titles() const { return naming != PageNaming::kNumber; }
};

// The course of one document: claim DIR, read the pages and write them, or
// have djvused count them and save them; check each page, and keep the
// split; or remove all it made and say why. The scheduler calls begin,
// then on_end each time the process it started ends; the Step tells
// on_end where the document stands.
class DocumentSplit {
 public:
  enum class Outcome { kRunning, kSplit, kAlreadySplit, kFailed, kInterrupted, kRefused };
  enum class Step {
    kNotBegun,
    kCounting,           // djvused counts the pages; it is started again to save them
    kCountingAndSaving,  // djvused counts the pages and saves them in one process
    kSaving,             // djvused saves the pages it has counted
    kWriting,            // the program's own work writes the pages
    kPlanning,           // djvused counts the pages for a run that makes nothing
    kCheckingSplit,      // djvused counts the pages of a document whose DIR holds a finished split
    kEnded,
  };

  DocumentSplit(SplitHost& host, std::string given, std::string folder)
      : host_(host),
        given_(std::move(given)),
        folders_(host.files, host.djvused_host, host.run, std::move(folder)) {}
  ~DocumentSplit() { close_document(); }
  DocumentSplit(const DocumentSplit&) = delete;
  DocumentSplit& operator=(const DocumentSplit&) = delete;

  // Looks at the document and reads it where the program reads it itself,
  // changing and saying nothing: the scheduler does so ahead, while every
  // process it may run is busy, so that begin then starts at once. begin
  // says what there is to say, and looks again where this could not look.
  void read_ahead();
  void begin();
  void on_end(const ProcessEnd& end);
  // Ends the document before it began, or while djvused works on it.
  void refuse(const std::string& why, Reason reason);
  void fail(const std::string& why, Reason reason = Reason::kWriteFailed);
  // Ends the document the user interrupted while it was being split.
  void interrupt();

  const std::string& given() const { return given_; }
  const std::string& folder() const { return folders_.path(); }
  std::optional<int> process() const { return process_; }
  Outcome outcome() const { return outcome_; }
  // Saving pages, with the page files saved so far for the running count.
  bool saving() const {
    return step_ == Step::kCountingAndSaving || step_ == Step::kSaving || step_ == Step::kWriting;
  }
  // The pages to save, once they are counted; before, where djvused counts
  // and saves in one process, those chosen of the pages its directory
  // lists, as djvused counts them, where the program read its directory;
  // else 0, for none known.
  std::int32_t pages() const;
  std::int32_t pages_saved();
  // Whether what could not be removed stayed behind, as its message said.
  bool left_something() const { return stayed_.something_stayed(); }

 private:
  // The split, once DIR holds no finished split: made, or planned.
  void split_unless_refused();
  // Refuses what is not a document, and looks at it where read_ahead did not.
  bool look_again();
  // The document's path, header and, where the program reads it itself,
  // its structure; false where its header cannot be read.
  bool look_at_document();
  // Reads the document itself where it can; notes why djvused splits it
  // where it cannot.
  void read_document(const std::string& absolute);
  void close_document();
  // The pages its directory lists, where the program reads the directory.
  std::optional<std::int32_t> pages_in_directory();
  // Refuses a document that cannot be split at all, and one whose chosen
  // pages include shared files in a circle.
  bool refused_before_claim();
  // Whether djvused can split a document the program does not read itself;
  // refuses it where djvused is missing or cannot be given its name.
  bool djvused_can_split();
  // Claims DIR; false, with the document ended, where it cannot be claimed.
  bool claim_folder();
  // Why djvused splits a document the program does not read itself, said
  // once djvused is about to split it, and before nothing else.
  void say_why_djvused_splits();
  // How djvused failed on a document the program could not read itself:
  // after the program's own words on why it could not, where djvused
  // failed of itself (as it ENDED, COUNTING or saving).
  std::string after_why_not_read(const std::string& djvused_failure, const ProcessEnd& ended,
                                 bool counting = false) const;

  // A DIR that holds a finished split: where every page is what a run would
  // write now, the document is already split; else DIR holds a split of
  // another version or of other pages, and is refused. Nothing is changed.
  // False where DIR holds no finished split; true where the document ended,
  // or djvused counts its pages first.
  bool ended_as_finished();
  void check_finished_split();
  // False, with nothing ended, where a stopped run's marker is beside a
  // script that is not the one for the chosen pages: that run is taken over.
  bool judge_finished_split(FinishedSplit& finished);
  // Where a stopped run's marker is beside a finished split judged whole:
  // names its pages as asked and removes the marker; false, with the
  // document ended, where the marker cannot be removed.
  bool finish_what_a_stopped_run_left(FinishedSplit& finished);
  // Why the finished split is not this one; nothing where it is. Ends the
  // document where a page of it cannot be read.
  std::optional<std::string> why_finished_split_differs(FinishedSplit& finished, bool& ended);

  // The program's own path: writes the chosen pages, each as djvused's
  // save-page-with writes it, in the run's course or as work beside the
  // others, which ends as djvused does.
  void split_itself();
  // The chosen pages and DIR's output folder, as the writer takes them;
  // nothing where output is not held.
  std::optional<PagesToWrite> pages_to_write();
  bool start_page_writer(const PagesToWrite& to_write);
  void finish_writing(const ProcessEnd& ended);

  // djvused's path.
  void split_with_djvused();
  // djvused counts the pages and saves them in one process where the
  // header tells how many there can be at most; elsewhere it counts first.
  void start_count();
  void start_djvused(Step step, const std::vector<std::string>& arguments, const std::string& input);
  // djvused counts the pages of DOCUMENT alone, for a look that makes
  // nothing: at STEP, kPlanning or kCheckingSplit.
  void start_count_alone(Step step, const std::string& document);
  // Fails the document where its djvused could not be started.
  void fail_unless_started();
  void start_split();
  // A djvused that counted and saved in one process stops, with status 10,
  // at the first page past the last: no fault once every page is saved.
  ProcessEnd forgiven_past_the_last(const ProcessEnd& ended);
  bool take_count(const ProcessEnd& ended, bool counted_alone);
  // The count of pages, and the pages chosen of it; false, with the
  // document refused, where none is chosen.
  bool take_pages(std::int32_t count);
  // The pages to save of a document of PAGE_COUNT pages.
  std::vector<std::int32_t> chosen_of(std::int32_t page_count) const;

  // A run that makes nothing: what it would do, found by looking alone.
  void plan(const std::string& document);
  void finish_plan(const ProcessEnd& ended);
  void say_plan();

  // The names of the chosen pages, from their titles in what djvused
  // listed, where they are asked for.
  void take_names(std::string_view listing);
  // The same from the directory of a document the program reads itself.
  void name_from_directory();
  // The chosen pages' names of their titles, in the naming asked for.
  std::vector<std::string> names_of_titles() const;
  // The name of the chosen page at INDEX, as it is (or would be) saved.
  std::string name_of(std::size_t index) const;
  // Renames the saved pages after their titles; says what kept its number.
  void name_pages();
  // LINE, with what naming the pages after their titles came to.
  std::string with_naming(std::string line) const;

  // How the pages were checked before the split is finished: kUnread for
  // djvused's, which are read and checked there; kAsWritten for the
  // program's own, each read back as it was written, which need only be
  // there still.
  enum class PagesRead { kUnread, kAsWritten };
  void finish_split(const ProcessEnd& end, PagesRead read = PagesRead::kUnread);
  // Why a chosen page is not a whole page in DIR; nothing where each is.
  std::optional<std::string> why_pages_are_not_whole(const ProcessEnd& ended, PagesRead read);
  std::string saved_pages(const char* whole, const char* of_some) const;
  void end(Outcome outcome, const std::string& why);

  SplitHost& host_;
  std::string given_;
  DocumentFolders folders_;
  Step step_ = Step::kNotBegun;
  Outcome outcome_ = Outcome::kRunning;
  Reason reason_ = Reason::kNone;
  WhatStayed stayed_;                                   // once the run's making is removed
  bool read_ahead_ = false;                             // read_ahead has looked at the document
  std::string djvused_note_;                            // why djvused splits it, to say as it starts
  std::string why_not_read_;                            // the program's own words on that
  std::string refusal_;                                 // why it cannot be split at all, for begin to say
  Reason refusal_reason_ = Reason::kUnreadable;         // for scripts
  std::string absolute_;                                // its path from the root, once looked at
  bool indirect_ = false;                               // its pages are files beside it
  std::optional<std::int32_t> most_pages_;              // as the header tells; nothing where it does not
  std::optional<std::int32_t> listed_pages_;            // as its directory lists them, where it was read
  std::string source_;                                  // what djvused opens
  std::string first_step_;                              // of a dry run: "would make DIR", ...
  std::int32_t pages_ = 0;                              // the count, once taken
  std::string after_the_line_;                          // what was said of it on standard error too, for JSON
  std::vector<std::int32_t> planned_;                   // the pages djvused is asked to save
  std::vector<std::int32_t> chosen_;                    // the pages to save, once the count is known
  std::vector<std::string> titles_;                     // each page's, once read; "" for one with none
  std::vector<std::string> names_;                      // the chosen pages' names after their titles
  std::vector<std::string> saved_names_;                // the chosen pages' names once saved
  std::vector<std::pair<Clause, std::string>> naming_;  // how the pages were named, for their line
  std::int32_t pages_saved_ = 0;
  std::optional<int> process_;
  DocumentFiles document_files_{host_.files};  // where the program reads it itself
  std::optional<DjvuDocument> document_;       // where the program reads it itself
};

#endif  // DJVU_SPLIT_SCRIPT_DOCUMENT_SPLIT_H_
