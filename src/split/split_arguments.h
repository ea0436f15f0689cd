#ifndef DJVU_SPLIT_SCRIPT_SPLIT_ARGUMENTS_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_ARGUMENTS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "split/page_names.h"
#include "split/page_selection.h"

// What a call of the one-step split asks for.
struct SplitRequest {
  enum class Kind { kSplit, kHelp, kVersion, kRefused };
  Kind kind = Kind::kRefused;
  std::vector<std::string> documents;
  std::optional<std::string> folder;  // DIR of "DOC DIR": where the one document's pages go
  std::optional<std::string> output_folder;  // DIR of -o: where each document's NAME-pages goes
  int jobs = 0;                       // documents split side by side; 0: one per processor
  std::optional<PageSelection> pages;  // the pages to save; every page where none
  bool quiet = false;                  // errors only
  bool dry_run = false;                // say what would be done, and do nothing
  bool json = false;                   // JSON Lines on standard output
  PageNaming naming = PageNaming::kNumber;  // how the saved pages are named
  bool djvused_only = false;           // every document split by djvused, the reference
  std::string refusal;                // why the call is refused, for its message
};

// The largest -j that is taken: more djvused processes than this only fight
// over the disk.
inline constexpr int kMaxJobs = 64;

// Reads the arguments after the program's name:
//   --help, -h (and /? where windows_conventions): the usage;
//   --version: the program's name and version;
//   -j N or -jN: split N documents side by side;
//   -p LIST, -pLIST, --pages=LIST or --pages LIST: save only these pages;
//     given again, the pages of each list;
//   -o DIR, -oDIR, --output=DIR or --output DIR: each document's NAME-pages
//     in DIR rather than beside the document;
//   -q, --quiet: errors only;
//   -n, --dry-run: say what a run would do, and do nothing;
//   --json: a JSON object per document, and a summary;
//   --names=FORM or --names FORM, where FORM is title, number-title or
//     number (the default): how pages are named;
//   --djvused: every document split by djvused, even one the program reads itself;
//   --: every later argument is a document, even one that begins with "-";
//   DOC DIR: two names, of which the second is neither an existing file nor
//     a name ending in .djvu or .djv (in any case), split DOC into DIR; a DIR
//     so named is given with a separator at its end ("pages.djvu/");
//   DOC...: split each document into NAME-pages beside it.
// Short options go together, flags first, as in -qn or -qj2: one that takes
// a value takes the rest of the argument, else the next argument. -j, -o
// and --names given again with another value are refused. An argument that
// begins with "-" and names an existing file is that document, but for the
// spellings that were options before documents so named were taken: -h,
// -q, -n, -j and -p alone, --help, --quiet, --dry-run, --json, --djvused,
// --pages, and --names with or without its value.
SplitRequest parse_split_arguments(const std::vector<std::string>& arguments, bool windows_conventions,
                                   const std::function<bool(const std::string&)>& is_existing_file);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_ARGUMENTS_H_
