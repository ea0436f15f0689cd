// A folder that holds a finished split, met again by the same command: the
// same pages are already split and nothing changes; a split of another
// version or of other pages is refused and left as it is. On both paths:
// pages the program writes itself, compared byte for byte, and djvused's,
// checked whole.

#include "split/finished_split.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/paths.h"
#include "split/fake_library.h"

namespace {

struct Case {
  const char* name;
  // What happens to the finished split, or to the call, before it is run again.
  std::function<void(Library&)> change;
  int status;
  const char* reason;   // the JSON reason of the second run
  std::string message;  // part of what the second run says
};

// The document's JSON line, which comes before the summary's.
std::string document_line(const std::string& printed) {
  const std::size_t end = printed.find('\n');
  return end == std::string::npos ? "" : printed.substr(0, end);
}

void run_case(const Case& test, bool program_reads_it) {
  SCOPED_TRACE(std::string(test.name) + (program_reads_it ? ", read by the program" : ", split by djvused"));
  Library library;
  if (program_reads_it) {
    library.book_contents = fake_readable_document();
    library.files.entries[library.book].contents = library.book_contents;
  }
  ASSERT_EQ(library.split({library.book}).status, kEveryDocumentSplit) << library.processes.printed_as_error;
  test.change(library);
  const std::map<std::string, FakeFileSystem::Entry> before = library.files.entries;
  library.processes.printed.clear();
  library.processes.printed_as_error.clear();
  library.json = true;

  const SplitRunResult again = library.split({library.book});

  EXPECT_EQ(again.status, test.status) << library.processes.printed_as_error;
  const nlohmann::json line = nlohmann::json::parse(document_line(library.processes.printed));
  EXPECT_EQ(line["reason"], test.reason) << line.dump();
  EXPECT_NE(library.processes.printed_as_error.find(test.message), std::string::npos)
      << library.processes.printed_as_error;
  // Nothing is made, changed or removed, whatever the folder held.
  EXPECT_EQ(library.files.below("/books"), [&] {
    Strings paths;
    for (const auto& [path, entry] : before)
      if (path.rfind("/books", 0) == 0) paths.push_back(path);
    return paths;
  }());
  for (const auto& [path, entry] : before)
    EXPECT_EQ(library.files.entries[path].contents, entry.contents) << path;
  EXPECT_EQ(library.files.holds(), 0U);
  EXPECT_EQ(library.files.open_folders(), 0U);
}

TEST(FinishedSplit, IsAlreadySplitWhereEveryPageIsWhatARunWritesNowAndRefusedElse) {
  const std::string dir = join_path("/books", "b-pages");
  const std::string page_2 = page_in(dir, 2);
  const Case cases[] = {
      {"the same split", [](Library&) {}, kEveryDocumentSplit, "already-split",
       "b.djvu: already split: 3 pages in " + join_path(dir, "output")},
      {"a page cut short", [&](Library& library) { library.files.entries[page_2].contents.resize(10); },
       kCallRefused, "another-split",
       dir + " holds a split of another version of " + join_path("/books", "b.djvu") + " or of other pages"},
      {"a page missing", [&](Library& library) { library.files.entries.erase(page_2); }, kCallRefused,
       "another-split", "0002.djvu, is missing"},
      {"a file more in output", [&](Library& library) { library.files.add_file(page_in(dir, 4), "AT&T"); },
       kCallRefused, "another-split", "holds 4 files"},
      {"other pages asked for",
       [](Library& library) {
         std::string why;
         library.pages = PageSelection::parse("2-3", why);
       },
       kCallRefused, "another-split", "its script.txt lists other pages"},
      {"in a folder others of the user's group may write in, as a shared library's",
       [&](Library& library) { library.files.shared_folders.insert(dir); }, kEveryDocumentSplit,
       "already-split", "b.djvu: already split: 3 pages in " + join_path(dir, "output")},
      {"another user's", [&](Library& library) { library.files.others_folders.insert(dir); }, kCallRefused,
       "not-yours", "is a folder that another user made"},
      {"a file of the user's beside the split",
       [&](Library& library) { library.files.add_file(join_path(dir, "notes.txt"), "mine"); }, kCallRefused,
       "not-empty", "already exists and is not an empty directory"},
  };
  for (const Case& test : cases)
    for (const bool program_reads_it : {false, true}) run_case(test, program_reads_it);
}

// Where the program writes a page itself, a page that is whole but not the
// one the document gives now is another version's.
TEST(FinishedSplit, ComparesThePagesTheProgramWritesByteForByte) {
  run_case({"a page of another version",
            [](Library& library) {
              std::string& page = library.files.entries[page_in(library.pages_folder, 2)].contents;
              page.back() = static_cast<char>(page.back() ^ 1);
            },
            kCallRefused, "another-split", "0002.djvu, differs"},
           true);
}

TEST(FinishedSplit, ADryRunSaysTheSame) {
  Library library;
  ASSERT_EQ(library.split({library.book}).status, kEveryDocumentSplit);
  library.dry_run = true;
  EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);
  EXPECT_NE(library.processes.printed.find("b.djvu: already split: 3 pages in " +
                                           join_path(library.pages_folder, "output")),
            std::string::npos)
      << library.processes.printed;
}

}  // namespace
