// What --json tells scripts of each document's end: its outcome, and for
// every outcome but a split a reason code that no language or wording
// changes.

#include "split/outcome_reason.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "split/fake_library.h"

namespace {

// The outcome and the reason of each document object that a run printed,
// in the order they were printed.
std::vector<std::pair<std::string, nlohmann::json>> ends_said(const std::string& printed) {
  // Outcome and reason pairs, kept in print order so the caller can pick the first or last
  // document's end.
  std::vector<std::pair<std::string, nlohmann::json>> said;
  std::istringstream lines(printed);
  // Every printed line is parsed as one JSON object, so the run must print only JSON lines; a line
  // that is not JSON makes parse throw and the test fail.
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json object = nlohmann::json::parse(line);
    // Only objects with a document key count; any other line is passed over.
    if (object.contains("document")) said.emplace_back(object["outcome"], object["reason"]);
  }
  return said;
}

// Each case arranges a fresh library so that a document ends in one way, then runs the split with
// --json and compares the outcome and reason code printed for that document.
TEST(OutcomeReason, EachEndCarriesItsCode) {
  const std::string dir = join_path("/books", "b-pages");
  // The run marker lives inside DIR, so the case of a live run only needs that file written and
  // held.
  const std::string marker = join_path(dir, ".djvu-split-document-run");
  const struct {
    const char* what;
    std::function<void(Library&)> arrange;
    Strings documents;  // the book alone where none
    const char* outcome;
    const char* reason;  // of the last document
  } cases[] = {
      {"split", [](Library&) {}, {}, "split", nullptr},
      {"no such document", [](Library&) {}, {join_path("/books", "none.djvu")}, "refused", "missing"},
      {"a folder", [](Library&) {}, {"/books"}, "refused", "not-a-file"},
      {"not a DjVu document",
       [](Library& l) { l.files.entries[l.book].contents = "%PDF-1.4"; },
       {},
       "refused",
       "not-djvu"},
      {"DIR not empty",
       [&](Library& l) { l.files.add_file(join_path(dir, "notes.txt"), "mine"); },
       {},
       "refused",
       "not-empty"},
      {"another user's DIR",
       [&](Library& l) {
         // DIR is made before it is marked, so the run meets an existing folder that another user
         // owns.
         l.files.add_folder(dir);
         l.files.others_folders.insert(dir);
       },
       {},
       "refused",
       "not-yours"},
      {"a live run's DIR",
       [&](Library& l) {
         // The marker is written as a run of another host and process would write it, then held
         // from elsewhere, so the run finds DIR in use by a run that is still alive.
         l.files.add_file(marker, marker_of("nas", "99"));
         l.files.hold_elsewhere(marker);
       },
       {},
       "refused",
       "in-use"},
      {"the same DIR twice in a call",
       [](Library&) {},
       {join_path("/books", "b.djvu"), join_path("/books", "b.djvu")},
       "refused",
       "same-folder"},
      {"no page asked for in it",
       [](Library& l) {
         // The book has 3 pages, so 7-9 parses but selects nothing in it, and the document is
         // refused with no-pages.
         std::string why;
         l.pages = PageSelection::parse("7-9", why);
       },
       {},
       "refused",
       "no-pages"},
      {"no djvused", [](Library& l) { l.processes.djvused.clear(); }, {}, "refused", "no-djvused"},
      {"an indirect document djvused cannot be given",
       [](Library& l) {
         // An indirect document's index, given to a djvused that refuses names it cannot take,
         // leads to unnamable.
         l.files.entries[l.book].contents = fake_indirect_index_for_djvused();
         l.processes.djvused_takes_any_name = false;
       },
       {},
       "refused",
       "unnamable"},
      {"djvused cannot start",
       [](Library& l) { l.processes.start_fails = true; },
       {},
       "failed",
       "djvused-failed"},
      {"djvused fails",
       [](Library& l) {
         // Every djvused run reports the same failing end, so the document fails rather than being
         // refused.
         l.processes.run_djvused = [](const FakeProcesses::Started&) {
           return std::optional(FakeProcesses::Ran{10, "", "*** Failed"});
         };
       },
       {},
       "failed",
       "djvused-failed"},
      {"a page cut short",
       [&](Library& l) {
         // djvused runs as usual, then page 2 is cut to 10 bytes before the run checks it, so the
         // check finds it not whole. Capturing l by reference holds because the library outlives
         // its own split.
         l.processes.run_djvused = [&l, dir](const FakeProcesses::Started& process) {
           FakeProcesses::Ran ran = l.processes.default_djvused(process);
           l.files.entries[page_in(dir, 2)].contents.resize(10);
           return std::optional(ran);
         };
       },
       {},
       "failed",
       "not-whole"},
      {"a disk that refuses the pages",
       [&](Library& l) {
         // Any file call that names a path containing output is refused, which covers the writing
         // of the pages.
         l.files.refuse = [](const std::string& call) { return call.find("output") != std::string::npos; };
       },
       {},
       "failed",
       "write-failed"},
      {"interrupted",
       [](Library& l) { l.processes.interrupt_at_wait = 1; },
       {},
       "interrupted",
       "interrupted"},
      {"already split", [](Library& l) { l.split({l.book}); }, {}, "already split", "already-split"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    test.arrange(library);
    // Cleared after arrange, because its own split in the already-split case prints lines that
    // ends_said would otherwise try to parse as JSON.
    library.processes.printed.clear();
    // JSON is set only now, so it applies to the run under test alone.
    library.json = true;
    // An empty list of documents stands for the book alone.
    const Strings documents = test.documents.empty() ? Strings{library.book} : test.documents;

    library.split(documents);

    // The document of the case ends last but where it is refused as
    // the second of the same DIR, which ends before the first.
    const auto said = ends_said(library.processes.printed);
    // Exactly one document object must be printed per document given, with a repeated document
    // counted twice.
    ASSERT_EQ(said.size(), documents.size()) << library.processes.printed;
    // A split carries no reason, which --json prints as null.
    const nlohmann::json reason = test.reason ? nlohmann::json(test.reason) : nlohmann::json(nullptr);
    EXPECT_EQ(documents.size() == 2 ? said.front() : said.back(),
              std::pair(std::string(test.outcome), reason))
        << library.processes.printed;
  }
}

}  // namespace
