// SplitReport, through runs of the split against the fakes of
// fake_split_host.*: what the user reads when quiet, as JSON lines, and the
// running count.

#include "split/split_report.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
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

// The running count of a library, each document with its number among
// all, and its pages as far as they are known: counted by the program that
// writes them, listed by the directory that the program reads where djvused
// counts and saves in one process, else, until djvused has counted, none.
TEST(SplitReport, DrawsEachDocumentsNumberAndItsPagesWhereTheyAreKnown) {
  // With --djvused, djvused splits c too, and the program still reads its
  // directory for the count.
  for (const bool djvused_only : {false, true}) {
    SCOPED_TRACE(djvused_only ? "--djvused" : "the program reads what it can");
    Library library;
    library.processes.console = true;
    library.djvused_only = djvused_only;
    const std::string a = join_path("/books", "a.djvu");
    const std::string b = join_path("/books", "b.djvu");
    const std::string c = join_path("/books", "c.djvu");
    // a: no directory the program reads; b: a directory it reads, the rest
    // damaged; c: one it reads and writes itself, and that the fake djvused
    // reads too.
    library.files.add_file(a, fake_document(3));
    library.files.add_file(b, fake_damaged_document() + fake_document_of_no_known_kind(3));
    library.files.add_file(c, fake_readable_document() + fake_document_of_no_known_kind(3));
    // Each djvused saves two pages at its first wait, and ends at the next.
    std::set<std::string> begun;
    library.processes.run_djvused =
        [&](const FakeProcesses::Started& process) -> std::optional<FakeProcesses::Ran> {
      if (!begun.insert(process.folder).second) return library.processes.default_djvused(process);
      for (const char* page : {"0001.djvu", "0002.djvu"})
        library.files.add_file(join_path(process.folder, page), whole_page_bytes());
      return std::nullopt;
    };

    EXPECT_EQ(library.split({a, b, c}, std::nullopt, 3).status, kEveryDocumentSplit);

    const std::string& printed = library.processes.printed;
    EXPECT_NE(printed.find("\rsaving pages: [1/3] a.djvu 2, [2/3] b.djvu 0/3, [3/3] c.djvu 0/3"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("[2/3] b.djvu 2/3"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("[3/3] c.djvu 2/3") != std::string::npos, djvused_only) << printed;
    // No total is drawn for a before djvused has counted.
    EXPECT_EQ(printed.find("a.djvu 2/"), std::string::npos) << printed;
  }
}

// The running count fits one line of an 80-column console, however many
// documents are saved and however long their names: each number whole,
// each name whole where there is room, else shortened alike, first without
// its extension, then around "..."; and the documents that find no room
// are counted.
TEST(SplitReport, DrawsTheRunningCountOnOneLineOfAnEightyColumnConsole) {
  const std::string volume = "The Collected Works of a Prolific Author, Volume ";
  const auto volumes = [&volume](std::size_t count, std::size_t first) {
    std::vector<PagesSaved> saving;
    for (std::size_t i = 0; i < count; ++i)
      saving.push_back({volume + std::to_string(first + i) + ".djvu", first + i, 17, 420});
    return saving;
  };
  const std::string cyrillic = "\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0";  // Книга
  const struct {
    const char* what;
    std::vector<PagesSaved> saving;
    std::size_t documents;
    std::string drawn;
  } cases[] = {
      {"one document, its pages known", {{"b.djvu", 1, 2, 3}}, 1, "saving pages: b.djvu 2/3"},
      {"one document, its pages not yet known", {{"b.djvu", 1, 2, 0}}, 1, "saving pages: b.djvu 2"},
      {"two of thirty",
       {{"a.djvu", 3, 5, 12}, {"b.djvu", 4, 7, 0}},
       30,
       "saving pages: [3/30] a.djvu 5/12, [4/30] b.djvu 7"},
      {"a long name alone, whole",
       {{volume + "12.djvu", 1, 17, 420}},
       1,
       "saving pages: " + volume + "12.djvu 17/420"},
      {"a long name of several, without its extension",
       {{"The Collected Works of a Prolific Author, Vol 12.djvu", 12, 17, 420}},
       30,
       "saving pages: [12/30] The Collected Works of a Prolific Author, Vol 12 17/420"},
      {"a longer one, its middle left out", volumes(1, 12), 30,
       "saving pages: [12/30] The Collected Works of a...lific Author, Volume 12 17/420"},
      {"two long names, shortened alike", volumes(2, 12), 30,
       "saving pages: [12/30] The Col...ume 12 17/420, [13/30] The Col...lume 13 17/420"},
      {"a short name leaves its room to a long one",
       {{"a.djvu", 3, 5, 12}, {volume + "13.djvu", 4, 17, 420}},
       30,
       "saving pages: [3/30] a.djvu 5/12, [4/30] The Collected ...hor, Volume 13 17/420"},
      {"eight long names: as many as fit, and how many more", volumes(8, 12), 30,
       "saving pages: [12/30] The C...e 12 17/420, [13/30] The C...me 13 17/420, 6 more"},
      {"letters of two bytes each counted as one",
       {{cyrillic + ".djvu", 2, 1, 9}, {volume + "3.djvu", 3, 0, 0}},
       3,
       "saving pages: [2/3] " + cyrillic + ".djvu 1/9, [3/3] The Collected Wo...Author, Volume 3 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Library library;
    library.processes.console = true;
    SplitReport report(library.processes, {});

    report.draw_running_count(c.saving, c.documents);

    const std::string& printed = library.processes.printed;
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), '\r');
    const std::string drawn = printed.substr(1);
    EXPECT_EQ(drawn, c.drawn);
    std::size_t characters = 0;
    for (const char byte : drawn) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(characters, 79U) << drawn;
    for (const PagesSaved& document : c.saving) {
      // Appended piece by piece: GCC 12 warns of an overlap that is not
      // there in a chain of + on std::string.
      std::string count = " ";
      count += std::to_string(document.saved);
      if (document.pages > 0) {
        count += '/';
        count += std::to_string(document.pages);
      }
      std::string number = std::to_string(document.number);
      number += '/';
      number += std::to_string(c.documents);
      number += "] ";
      if (drawn.find(number) == std::string::npos) continue;  // one of those counted as more
      EXPECT_NE(drawn.find(count), std::string::npos) << drawn;
    }
  }
}

}  // namespace
