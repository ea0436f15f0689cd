#ifndef DJVU_SPLIT_SCRIPT_DOCUMENT_SPLIT_H_
#define DJVU_SPLIT_SCRIPT_DOCUMENT_SPLIT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "djvu/djvu_document.h"
#include "platform/djvused_host.h"
#include "split/document_files.h"
#include "platform/file_system.h"
#include "split/page_selection.h"
#include "platform/processes.h"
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
  std::optional<PageSelection> pages;  // the pages to save; all where none
  bool dry_run = false;                // look, say what would be done, and do nothing
  bool names_from_titles = false;      // pages named after their titles, where they have them
  bool djvused_only = false;           // djvused splits every document, even one the program reads
  // Whether the pages of each document that the program reads itself are
  // written as work beside the others (Processes::start_work), so that
  // several go on at once, rather than in the run's own course.
  bool pages_side_by_side = false;
};

// The steps of one document: claim DIR, have djvused count the pages, write
// the script, have djvused save the pages, check each, and keep the split;
// or remove all it made and say why. The scheduler calls begin, then
// on_end for each of its djvused processes.
class DocumentSplit {
 public:
  enum class Outcome { kRunning, kSplit, kFailed, kRefused };

  DocumentSplit(SplitHost& host, std::string given, std::string folder)
      : host_(host),
        given_(std::move(given)),
        folder_(host.files, host.run),
        folder_path_(std::move(folder)) {}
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
  void refuse(const std::string& why);
  void fail(const std::string& why);

  const std::string& given() const { return given_; }
  const std::string& folder() const { return folder_path_; }
  std::optional<int> process() const { return process_; }
  Outcome outcome() const { return outcome_; }
  // Saving pages, with the page files saved so far for the running count.
  bool saving() const { return outcome_ == Outcome::kRunning && saving_; }
  // The pages to save, once djvused has counted them; 0 before.
  std::int32_t pages() const { return static_cast<std::int32_t>(chosen_.size()); }
  std::int32_t pages_saved();
  // Whether what could not be removed stayed behind, as its message said.
  bool left_something() const { return left_something_; }

 private:
  bool prepare_work_folder();
  // The document's path, header and, where the program reads it itself,
  // its structure; false where its header cannot be read.
  bool look_at_document();
  // Reads the document itself where it can; notes why djvused splits it
  // where it cannot.
  void read_document(const std::string& absolute);
  void close_document();
  // Writes the chosen pages of a document the program reads itself, and
  // ends as a split by djvused does; or starts the work that writes them.
  void split_itself();
  // Starts the work that writes the chosen pages beside the others, which
  // ends as djvused does; on_end then finishes the split. False where it
  // cannot be started: the pages are written in the run's course.
  bool start_page_writer();
  void finish_writing(const ProcessEnd& ended);
  // Whether djvused is there for a document the program does not read
  // itself; refuses the document where it is not.
  bool djvused_found();
  void plan(const std::string& document);
  void finish_plan(const ProcessEnd& ended);
  std::string saved_pages(const char* whole, const char* of_some) const;
  bool take_count(const ProcessEnd& ended, bool counted_alone);
  // The count of pages, and the pages chosen of it; false, with the
  // document refused, where none is chosen.
  bool take_pages(std::int32_t count);
  // What a run would do, once the pages are counted.
  void say_plan();
  void start_djvused(const std::vector<std::string>& arguments, const std::string& input);
  void start_count();
  void start_split();
  // The pages to save of a document of PAGE_COUNT pages.
  std::vector<std::int32_t> chosen_of(std::int32_t page_count) const;
  // The arguments of a djvused that reads its commands from its input,
  // with -u where it lists titles, so that they come in UTF-8.
  std::vector<std::string> djvused_arguments(const std::string& document) const;
  // What djvused is asked to print before it saves: the count, and where
  // pages are named after their titles, its list of the document's files.
  std::string count_commands() const;
  // The arguments of a djvused that counts the pages, and lists them where
  // they are named after their titles, and does no more.
  std::vector<std::string> counting_arguments(const std::string& document) const;
  // The names of the chosen pages, from their titles in what djvused
  // listed, where they are asked for.
  void take_names(std::string_view listing);
  // The same from the directory of a document the program reads itself.
  void name_from_directory();
  // The name of the chosen page at INDEX, as it is (or would be) saved.
  std::string name_of(std::size_t index) const;
  // Renames the saved pages after their titles; says what kept its number.
  void name_pages();
  // How the pages were checked before the split is finished: kUnread for
  // djvused's, which are read and checked there; kAsWritten for the
  // program's own, each read back as it was written, which need only be
  // there still.
  enum class PagesRead { kUnread, kAsWritten };
  void finish_split(const ProcessEnd& end, PagesRead read = PagesRead::kUnread);
  void end(Outcome outcome, const std::string& why);
  // Removes what the run made for the document; says what stayed, if anything.
  std::string remove_what_was_made();
  RunFolder& work() { return work_ ? *work_ : folder_; }

  SplitHost& host_;
  std::string given_;
  RunFolder folder_;  // DIR
  // A work folder with a plain name, where djvused cannot work in DIR.
  std::optional<RunFolder> work_;
  std::string folder_path_;
  bool claimed_folder_ = false;
  bool read_ahead_ = false;                 // read_ahead has looked at the document
  std::string djvused_note_;                // why djvused splits it, for begin to say
  std::string refusal_;                     // why it cannot be split at all, for begin to say
  std::string absolute_;                    // its path from the root, once looked at
  bool indirect_ = false;                   // its pages are files beside it
  std::string source_;                      // what djvused opens
  std::string first_step_;                  // of a dry run: "would make DIR", ...
  std::optional<std::int32_t> most_pages_;  // as the header tells; nothing where it does not
  std::int32_t pages_ = 0;                  // the count, once djvused has told it
  bool counted_ = false;                    // the count was taken
  std::string after_the_line_;              // what was said of it on standard error too
  std::vector<std::int32_t> planned_;       // the pages djvused is asked to save
  std::vector<std::int32_t> chosen_;        // the pages to save, once the count is known
  std::vector<std::string> titles_;         // each page's, once read; "" for one with none
  std::vector<std::string> names_;          // the chosen pages' names after their titles
  std::vector<std::string> saved_names_;    // the chosen pages' names once saved
  std::string naming_words_;                // how the pages were named, for their line
  std::int32_t pages_saved_ = 0;
  bool saving_ = false;
  bool writing_ = false;  // the process is the work that writes the pages
  bool left_something_ = false;
  std::optional<int> process_;
  Outcome outcome_ = Outcome::kRunning;
  DocumentFiles document_files_{host_.files};  // where the program reads it itself
  std::optional<DjvuDocument> document_;       // where the program reads it itself
};

#endif  // DJVU_SPLIT_SCRIPT_DOCUMENT_SPLIT_H_
