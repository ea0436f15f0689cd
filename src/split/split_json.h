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
  std::string outcome;              // "split", "failed" or "refused"; of a dry run, "would split"
  std::int32_t pages = 0;           // the document's page count; 0 where it is not known
  std::string output;               // DIR/output
  std::vector<SavedFile> saved;     // the pages in output, or that would be
  std::string message;              // the line said of it
};

// One JSON object on one line (JSON Lines), with no line end: names and
// messages in any bytes come out as valid UTF-8, a byte that is not
// UTF-8 as U+FFFD.
std::string document_json(const DocumentResult& result);
std::string summary_json(std::size_t documents, std::size_t split, std::size_t failed, std::size_t refused,
                         bool interrupted, int status);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_JSON_H_
