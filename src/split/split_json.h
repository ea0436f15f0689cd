#ifndef DJVU_SPLIT_SCRIPT_SPLIT_JSON_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_JSON_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A page file in output.
struct SavedFile {
  std::int32_t page = 0;
  std::string name;                  // "0007.djvu", or the name made of its title
  std::optional<std::string> title;  // where titles were read: the page's, "" for none
};

// How one document ended, for --json.
struct DocumentResult {
  std::string document;             // as given
  std::string folder;               // DIR
  // "split", "already split", "failed", "interrupted" or "refused"; of a
  // dry run, "would split"
  std::string outcome;
  std::string reason;               // every outcome's but a split's: reason_code's
  std::int32_t pages = 0;           // the document's page count; 0 where it is not known
  std::string output;               // DIR/output
  std::vector<SavedFile> saved;     // the pages in output, or that would be
  std::string message;              // the line said of it
};

// One JSON object on one line (JSON Lines), with no line end: names and
// messages in any bytes come out as valid UTF-8, a byte that is not
// UTF-8 as U+FFFD.
std::string document_json(const DocumentResult& result);
// How the documents of a call ended.
struct DocumentCounts {
  std::size_t documents = 0;
  std::size_t split = 0;  // of a dry run, those that would be
  std::size_t already_split = 0;
  std::size_t failed = 0;
  std::size_t interrupted = 0;
  std::size_t refused = 0;
  std::size_t not_begun() const { return documents - split - already_split - failed - interrupted - refused; }
};
// The summary's object; dry_run: the documents that would be split are
// counted as would_split, and none as split.
std::string summary_json(const DocumentCounts& counts, bool dry_run, bool interrupted, int status);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_JSON_H_
