// SplitReport, through runs of the split against the fakes of
// fake_split_host.*: what the user reads when quiet, as JSON lines, and the
// running count.

#include "split/split_report.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "split/fake_library.h"

namespace {

// Quiet, on a console too: the errors, and nothing else, no running count
// nor a document's line nor the summary.
TEST(SplitReport, SaysNothingButErrorsWhenQuiet) {
  Library library;
  library.quiet = true;
  library.processes.console = true;

  EXPECT_EQ(library.split({library.book, join_path("/books", "missing.djvu")}).status, kCallRefused);

  expect_finished_split(library);
  EXPECT_EQ(library.processes.printed, "");
  EXPECT_EQ(library.processes.printed_as_error,
            "djvu-split-document: no such document: " + join_path("/books", "missing.djvu") +
                "\n1 of 2 documents split, 1 refused\n");
}

// With --json, standard output is a JSON object per document as it ends and
// the summary, nothing else, on a console too; each split's object names
// every file in its output, and the words go to standard error.
TEST(SplitReport, TellsEachDocumentAsJsonLinesNamingEveryFileSaved) {
  Library library;
  library.json = true;
  library.processes.console = true;
  library.files.add_file(join_path("/books", "two.djvu"), fake_document(2));
  const std::string missing = join_path("/books", "missing.djvu");

  EXPECT_EQ(library.split({library.book, missing, join_path("/books", "two.djvu")}, std::nullopt, 2).status,
            kCallRefused);

  std::istringstream lines(library.processes.printed);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(nlohmann::json::accept(line)) << line;
    objects.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(objects.size(), 4U) << library.processes.printed;
  std::map<std::string, nlohmann::json> by_document;
  for (std::size_t i = 0; i + 1 < objects.size(); ++i) by_document[objects[i]["document"]] = objects[i];
  for (const std::string& document : {library.book, join_path("/books", "two.djvu")}) {
    const nlohmann::json& object = by_document[document];
    EXPECT_EQ(object["outcome"], "split");
    const std::string output = join_path(default_pages_folder(document), "output");
    Strings named;
    for (const auto& saved : object["saved"]) named.push_back(saved["file"]);
    Strings in_output;
    for (const std::string& path : library.files.below(output)) {
      if (path != output) in_output.push_back(path);
    }
    EXPECT_EQ(named, in_output) << document;
    EXPECT_EQ(object["pages"], in_output.size());
  }
  EXPECT_EQ(by_document[missing]["outcome"], "refused");
  EXPECT_EQ(objects.back()["summary"], true);
  EXPECT_EQ(objects.back()["status"], kCallRefused);
  EXPECT_NE(library.processes.printed_as_error.find("b.djvu: saved 3 pages"), std::string::npos);
  EXPECT_NE(library.processes.printed_as_error.find("no such document"), std::string::npos);
}

TEST(SplitReport, DrawsARunningCountOnAConsoleOnlyAndWaitsForAKeyWhenAlone) {
  for (const bool console : {false, true}) {
    Library library;
    library.processes.console = console;
    library.processes.alone = console;
    // The split saves two pages at its first wait, and ends at the next.
    bool first_wait = true;
    library.processes.run_djvused =
        [&](const FakeProcesses::Started& process) -> std::optional<FakeProcesses::Ran> {
      if (!first_wait) return library.processes.default_djvused(process);
      first_wait = false;
      library.files.add_file(page_in(library.pages_folder, 1), whole_page_bytes());
      library.files.add_file(page_in(library.pages_folder, 2), whole_page_bytes());
      return std::nullopt;
    };
    library.split({library.book});
    // The count comes with djvused's end, so only the pages saved show.
    EXPECT_EQ(library.processes.printed.find("saving pages: b.djvu 2") != std::string::npos, console);
    EXPECT_EQ(library.processes.waited_for_key, console);
  }
}

}  // namespace
