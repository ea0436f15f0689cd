#ifndef DJVU_SPLIT_SCRIPT_SPLIT_REPORT_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "split/split_json.h"

// The exit statuses of the one-step split, by cause; of several documents,
// the first that holds for any of them.
inline constexpr int kEveryDocumentSplit = 0;
// Tried, and could not finish: a write failed, djvused failed, a page is not
// whole, the run was interrupted. The documents that were split are kept.
inline constexpr int kSomeDocumentFailed = 1;
// Not tried, as the call cannot be done as asked: no such document, DIR not
// empty or another run's, no djvused, a bad option. The documents that were
// split are kept.
inline constexpr int kCallRefused = 2;

// The status of a call with these counts of documents: 1 where any was
// tried and not finished (or not begun, once interrupted), else 2 where any
// was refused, else 0: a document already split is done.
int exit_status(const DocumentCounts& counts);

inline constexpr std::string_view kProgramName = "djvu-split-document";

// A document's part of the running count.
struct PagesSaved {
  std::string document;
  std::size_t number = 0;  // among the documents of the call, from 1
  std::int32_t saved = 0;
  std::int32_t pages = 0;  // 0 while none is known
};

// How the report speaks. quiet: errors alone, no running count; dry_run:
// the documents are only looked at, and the summary says what would be
// split; json: a JSON object for each document as it ends, and one for the
// summary, are the standard output, and the words go to the standard error.
struct ReportStyle {
  bool quiet = false;
  bool dry_run = false;
  bool json = false;
};

// What the one-step split tells its user: a line for each document, the
// running count on a console, and the summary of several.
class SplitReport {
 public:
  SplitReport(Console& console, ReportStyle style) : console_(console), style_(style) {}

  void say(const std::string& line);
  bool draws_running_count() { return !style_.quiet && !style_.json && console_.output_is_console(); }
  // How a document ended, as --json tells it; nothing without --json.
  void document_ended(const DocumentResult& result);
  void say_error(const std::string& line);
  // Redraws the running count in place, where output is a console, on one
  // line of an 80-column console: each document's number among DOCUMENTS
  // where there are several, its name, shortened where the line needs it,
  // and its pages saved, of its pages where they are known.
  void draw_running_count(const std::vector<PagesSaved>& saving, std::size_t documents);
  void clear_running_count();
  // The closing line of several documents, and the word on an interruption;
  // status: the program's exit status; something_stayed: a document's
  // message has named what could not be removed.
  void summarize(const DocumentCounts& counts, bool interrupted, int status, bool something_stayed);

 private:
  Console& console_;
  ReportStyle style_;
  std::size_t drawn_ = 0;  // characters of the running count on the console
};

// The text of --help.
std::string split_usage();
// What --version prints: the program's name and version, and a line end.
std::string version_line();
// What is printed for a call that is refused before anything is tried.
std::string refused_call_message(const std::string& why);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_REPORT_H_
