#ifndef DJVU_SPLIT_SCRIPT_SPLIT_ARGUMENTS_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_ARGUMENTS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "split/page_selection.h"

// What a call of the one-step split asks for.
struct SplitRequest {
  enum class Kind { kSplit, kHelp, kRefused };
  Kind kind = Kind::kRefused;
  std::vector<std::string> documents;
  std::optional<std::string> folder;  // DIR of "DOC DIR": where the one document's pages go
  int jobs = 0;                       // documents split side by side; 0: one per processor
  std::optional<PageSelection> pages;  // the pages to save; every page where none
  bool quiet = false;                  // errors only
  bool dry_run = false;                // say what would be done, and do nothing
  bool json = false;                   // JSON Lines on standard output
  bool names_from_titles = false;      // pages named after their titles
  bool djvused_only = false;           // every document split by djvused, the reference
  std::string refusal;                // why the call is refused, for its message
};

// The largest -j that is taken: more djvused processes than this only fight
// over the disk.
inline constexpr int kMaxJobs = 64;

// Reads the arguments after the program's name:
//   --help, -h (and /? where windows_conventions): the usage;
//   -j N or -jN: split N documents side by side;
//   -p LIST, -pLIST, --pages=LIST or --pages LIST: save only these pages;
//   -q, --quiet: errors only;
//   -n, --dry-run: say what a run would do, and do nothing;
//   --json: a JSON object per document, and a summary;
//   --names=title or --names title (or number, the default): how pages are named;
//   --djvused: every document split by djvused, even one the program reads itself;
//   --: every later argument is a document, even one that begins with "-";
//   DOC DIR: two names, of which the second is not an existing file (a new or
//     empty folder is meant), split DOC into DIR;
//   DOC...: split each document into NAME-pages beside it.
// Any other argument that begins with "-" is a document where it names an
// existing file, and refused otherwise.
SplitRequest parse_split_arguments(const std::vector<std::string>& arguments, bool windows_conventions,
                                   const std::function<bool(const std::string&)>& is_existing_file);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_ARGUMENTS_H_
