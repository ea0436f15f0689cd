/*
 * Turns a document's result and the run's counts into single-line JSON Lines objects, with keys in
 * the order they are written, for the --json report.
 */
#include "split/split_json.h"

#include <nlohmann/json.hpp>

#include "platform/paths.h"

namespace {

// dump(-1) writes no line breaks, ensure_ascii off keeps UTF-8 as it is, and replace turns a byte
// that is not UTF-8 into U+FFFD rather than throwing.
std::string line_of(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string document_json(const DocumentResult& result) {
  nlohmann::ordered_json saved = nlohmann::ordered_json::array();
  for (const SavedFile& file : result.saved) {
    nlohmann::ordered_json entry = {{"page", file.page}, {"file", join_path(result.output, file.name)}};
    // A title appears only where titles were read; an empty one is written as null.
    if (file.title)
      entry["title"] =
          file.title->empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(*file.title);
    saved.push_back(std::move(entry));
  }
  nlohmann::ordered_json object = {
      {"document", result.document},
      {"folder", result.folder},
      {"outcome", result.outcome},
      {"reason",
       result.reason.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.reason)},
      {"pages", result.pages > 0 ? nlohmann::ordered_json(result.pages) : nullptr},
      {"saved", saved},
      {"message", result.message}};
  return line_of(object);
}

std::string summary_json(const DocumentCounts& counts, bool dry_run, bool interrupted, int status) {
  // Of a dry run, counts.split moves to would_split: 3 documents that would be split give split 0
  // and would_split 3.
  return line_of({{"summary", true},
                  {"documents", counts.documents},
                  {"split", dry_run ? 0 : counts.split},
                  {"would_split", dry_run ? counts.split : 0},
                  {"already_split", counts.already_split},
                  {"failed", counts.failed},
                  {"interrupted_documents", counts.interrupted},
                  {"refused", counts.refused},
                  {"not_begun", counts.not_begun()},
                  {"interrupted", interrupted},
                  {"status", status}});
}
