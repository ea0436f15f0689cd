// One document's steps (DocumentSplit), through runs of the split against the
// fakes of fake_split_host.*: which djvused runs each kind of document meets,
// every way a document can fail with nothing left, chosen pages, dry runs,
// pages named after their titles, and every file-system call refused in turn.

#include "split/document_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "djvu/saved_page_check.h"
#include "platform/paths.h"
#include "split/fake_library.h"
#include "split/split_test_support.h"
#include "tool/expected_script.h"

namespace {

struct DocumentKind {
  const char* what;
  std::string contents;
  // What djvused is started with, in order: its arguments and its input.
  std::vector<std::pair<Strings, std::string>> runs;
  // Why djvused splits it, as said; empty where the program splits it itself.
  std::string why_djvused;
  // The files beside it, by name, and those of them that are links.
  std::map<std::string, std::string> beside;
  std::set<std::string> links;
};

// What is said before a document's line where djvused splits it.
std::string djvused_splits(const std::string& document, const std::string& why) {
  return why.empty() ? "" : document + ": djvused splits it: " + why + "\n";
}

// What was printed, without the lines that say why djvused splits a
// document.
std::string without_djvused_lines(const std::string& printed) {
  std::istringstream lines(printed);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": djvused splits it: ") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// The program reads a bundled document itself and writes its pages; where
// it cannot, it says why, and djvused splits it. djvused opens a document
// once where its header tells how many pages it can have at most: it
// counts, then saves the pages, from one input, and stops past the last.
// Elsewhere it counts first. Either way DIR ends up holding the pages and
// the tool's script alone, and no file of djvused's words or count is ever
// written.
TEST(DocumentSplit, SavesEveryPageWithTheToolsScriptAndKeepsOnlyPagesAndScript) {
  const std::string book = join_path("/books", "b.djvu");
  const std::map<std::string, std::string> pages_beside = {
      {"b-1.djvu", whole_page_bytes()}, {"b-2.djvu", whole_page_bytes()}, {"b-3.djvu", whole_page_bytes()}};
  const DocumentKind kinds[] = {
      {"read by the program itself", fake_readable_document(), {}, "", {}, {}},
      {"indirect, read by the program itself", fake_indirect_index(), {}, "", pages_beside, {}},
      {"indirect, with a page file that is a link",
       fake_indirect_index() + fake_document_of_no_known_kind(3),
       {{{book}, "n\n" + expected_script(3, "")}},
       "its file b-2.djvu cannot be read (No such file or directory)",
       pages_beside,
       {"b-2.djvu"}},
      {"bundled, with a directory the program does not read",
       fake_document(3),
       {{{book}, "n\n" + expected_script(3, "")}},
       "its directory is not where it should be",
       {},
       {}},
      {"bundled, with shared dictionaries",
       fake_document(3, 5),
       {{{book}, "n\n" + expected_script(5, "")}},
       "its directory is not where it should be",
       {},
       {}},
      {"of no kind the header tells",
       fake_document_of_no_known_kind(3),
       {{{"-e", "n", book}, ""}, {{book}, expected_script(3, "")}},
       "it is not a DjVu document of a kind the program reads",
       {},
       {}},
  };
  for (const DocumentKind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    Library library;
    library.files.entries[library.book].contents = kind.contents;
    for (const auto& [name, contents] : kind.beside) {
      FakeFileSystem::Entry& file = library.files.entries[join_path("/books", name)];
      file.contents = contents;
      // A link to a file of the same bytes elsewhere.
      if (kind.links.count(name) != 0) file.link_to = join_path("/elsewhere", name);
    }

    const SplitRunResult result = library.split({library.book});

    EXPECT_EQ(result.status, kEveryDocumentSplit);
    EXPECT_FALSE(result.interrupted);
    const std::string& folder = library.pages_folder;
    expect_finished_split(library);
    // djvused works in DIR's output, held open, and opens the document by
    // its own path.
    ASSERT_EQ(library.processes.started.size(), kind.runs.size());
    for (std::size_t run = 0; run < kind.runs.size(); ++run) {
      EXPECT_EQ(library.processes.started[run].arguments, kind.runs[run].first);
      EXPECT_EQ(library.processes.started[run].input, kind.runs[run].second);
      EXPECT_EQ(library.processes.started[run].folder, join_path(folder, "output"));
      EXPECT_TRUE(library.processes.started[run].in_held_folder);
    }
    for (const std::string& call : library.files.calls) {
      EXPECT_EQ(call.find("n.txt"), std::string::npos) << call;
      EXPECT_EQ(call.find("djvused-said"), std::string::npos) << call;
    }
    EXPECT_EQ(library.processes.printed, djvused_splits(library.book, kind.why_djvused) + library.book +
                                             ": saved 3 pages in " + join_path(folder, "output") + "\n");
    EXPECT_EQ(library.processes.printed_as_error, "");
    EXPECT_EQ(library.files.entries[library.book].contents, kind.contents);
    EXPECT_EQ(library.files.readers(), 0U);
  }
}

struct FailureCase {
  const char* what;
  std::function<void(Library&)> arrange;
  int status;
  std::string message;  // the start of what is printed as an error
};

// Each failure of one document: its status, its message, and nothing left
// that would stop the same command from working once the cause is gone.
TEST(DocumentSplit, LeavesNothingBehindWhenADocumentCannotBeSplit) {
  const std::string folder = join_path("/books", "b-pages");
  static const std::size_t kBeforePages = bytes_before_pages();
  constexpr std::size_t kPage = 30;
  const FailureCase cases[] = {
      {"no such document", [](Library& l) { l.files.entries.erase(l.book); }, kCallRefused,
       "djvu-split-document: no such document: " + join_path("/books", "b.djvu")},
      {"no djvused, for a document the program does not read", [](Library& l) { l.processes.djvused = ""; },
       kCallRefused,
       "djvu-split-document: " + join_path("/books", "b.djvu") + " needs djvused, which was not found"},
      {"a full disk as the program writes the second page",
       [](Library& l) {
         l.files.entries[l.book].contents = fake_readable_document();
         l.files.free_space = kBeforePages + kPage + 10;
       },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") + ": cannot write " + page_in(folder, 2) +
           ": No space left on device; nothing was kept"},
      {"a document that cannot be read part way",
       [](Library& l) {
         l.files.entries[l.book].contents = fake_indirect_index();
         for (const char* name : {"b-1.djvu", "b-2.djvu", "b-3.djvu"})
           l.files.add_file(join_path("/books", name), whole_page_bytes());
         // The file of page 2 reads as the structure is checked, and no
         // more once page 1 is written.
         l.files.refuse = [written = false](const std::string& call) mutable {
           written = written || call.rfind("write_new_file", 0) == 0;
           return written && call == "read_at " + join_path("/books", "b-2.djvu");
         };
       },
       kSomeDocumentFailed, "djvu-split-document: " + join_path("/books", "b.djvu") + ": cannot read page "},
      // The program's words on why it could not read it come first.
      {"a damaged document that djvused cannot count either",
       [](Library& l) { l.files.entries[l.book].contents = fake_damaged_document(); }, kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") +
           ": its directory does not add up with its components; djvused could not count its pages "
           "(djvused: *** Cannot open '" +
           join_path("/books", "b.djvu") + "'.), status 10; nothing was kept"},
      {"a damaged document whose pages djvused cannot save",
       [](Library& l) {
         l.files.entries[l.book].contents = fake_damaged_document() + fake_document_of_no_known_kind(3);
         l.processes.run_djvused = [](const FakeProcesses::Started&) {
           return std::optional(FakeProcesses::Ran{10, "3\n", "*** Unexpected End Of File.\n"});
         };
       },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") +
           ": its directory does not add up with its components; page 1 of 3, " + page_in(folder, 1) +
           ", is missing (djvused: *** Unexpected End Of File.), status 10; nothing was kept"},
      {"a full disk: the second page cut short",
       [](Library& l) { l.files.free_space = kBeforePages + kPage + 10; }, kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") + ": page 2 of 3, " + page_in(folder, 2) +
           ", is cut short; nothing was kept"},
      {"a full disk: the last pages empty", [](Library& l) { l.files.free_space = kBeforePages + kPage; },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") + ": page 2 of 3, " + page_in(folder, 2) +
           ", is empty"},
      {"a page that djvused did not save",
       [](Library& l) {
         l.processes.run_djvused = [&l](const FakeProcesses::Started& process) {
           const FakeProcesses::Ran ran = l.processes.default_djvused(process);
           l.files.entries.erase(page_in(l.pages_folder, 3));
           return std::optional(ran);
         };
       },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") + ": page 3 of 3, " + page_in(folder, 3) +
           ", is missing"},
      {"a document this user may not read",
       [](Library& l) {
         l.files.refuse = [&l](const std::string& call) { return call == "read_file " + l.book; };
       },
       kCallRefused,
       "djvu-split-document: cannot read " + join_path("/books", "b.djvu") + ": Input/output error"},
      {"a document beyond reach",
       [](Library& l) {
         l.files.refuse = [&l](const std::string& call) { return call == "kind_of " + l.book; };
       },
       kCallRefused,
       "djvu-split-document: cannot reach " + join_path("/books", "b.djvu") + ": Input/output error"},
      {"a DIR beyond reach",
       [](Library& l) {
         l.files.refuse = [&l](const std::string& call) { return call == "kind_of " + l.pages_folder; };
       },
       kCallRefused, "djvu-split-document: cannot reach " + folder + ": Input/output error"},
      {"an empty DIR that another user made",
       [](Library& l) {
         l.files.add_folder(l.pages_folder);
         l.files.others_folders.insert(l.pages_folder);
       },
       kCallRefused, "djvu-split-document: " + folder + " is a folder that another user made"},
      {"an empty DIR of the user's that others may write in",
       [](Library& l) {
         l.files.add_folder(l.pages_folder);
         l.files.shared_folders.insert(l.pages_folder);
       },
       kCallRefused, "djvu-split-document: others may make and remove files in " + folder},
      {"a DIR on a file system that gives no locks",
       [](Library& l) {
         l.files.refuse = [](const std::string& call) { return call.rfind("lock ", 0) == 0; };
       },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") + ": cannot lock " +
           join_path(folder, ".djvu-split-document-run") +
           ": Input/output error; without a lock, two runs could split into one folder at once"},
      {"a DIR that holds a file",
       [](Library& l) { l.files.add_file(join_path(l.pages_folder, "notes.txt"), "x"); }, kCallRefused,
       "djvu-split-document: " + folder + " already exists and is not an empty directory"},
      {"a DIR that is a file", [](Library& l) { l.files.add_file(l.pages_folder, "x"); }, kCallRefused,
       "djvu-split-document: " + folder + " already exists"},
      {"a folder that cannot be made",
       [](Library& l) {
         l.files.refuse = [](const std::string& call) { return call.rfind("make_folder", 0) == 0; };
       },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") + ": cannot make the folder " + folder +
           ": Input/output error"},
      {"djvused cannot be started", [](Library& l) { l.processes.start_fails = true; }, kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") +
           ": cannot start djvused: No such file or directory; nothing was kept"},
      {"djvused killed while it counts",
       [](Library& l) {
         l.processes.run_djvused = [&l](const FakeProcesses::Started&) {
           l.processes.end_signal = "signal 9 (Killed)";
           return std::optional(FakeProcesses::Ran{128 + 9, "", ""});
         };
       },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") +
           ": djvused could not count its pages, djvused was ended by signal 9 (Killed); nothing was kept"},
      {"an indirect document that djvused cannot be given",
       [](Library& l) {
         l.files.entries[l.book].contents = fake_indirect_index_for_djvused();
         l.processes.djvused_takes_any_name = false;
       },
       kCallRefused, "djvu-split-document: " + join_path("/books", "b.djvu") + " is an indirect document"},
  };
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    test.arrange(library);
    const auto before = library.files.entries;
    const SplitRunResult result = library.split({library.book});

    EXPECT_EQ(result.status, test.status);
    EXPECT_EQ(library.processes.printed_as_error.substr(0, test.message.size()), test.message)
        << library.processes.printed_as_error;
    EXPECT_EQ(without_djvused_lines(library.processes.printed), "");
    EXPECT_EQ(library.files.readers(), 0U);
    // Exactly what was there before: a refused DIR untouched, a made one gone.
    std::map<std::string, FakeFileSystem::Entry> after = library.files.entries;
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [path, entry] : before) {
      ASSERT_TRUE(library.files.has(path)) << path << " is gone";
      EXPECT_EQ(after[path].contents, entry.contents) << path;
    }
  }
}

// What does not begin as a DjVu document (a page or several, with "AT&T"
// or without) is refused before anything is made, and djvused, which
// opens other files only to fail, or to save a FORM of another kind as no
// page, is never started: whether the program or djvused would split it,
// and in a dry run too.
TEST(DocumentSplit, RefusesWhatIsNotADjvuDocumentBeforeMakingAnythingOrStartingDjvused) {
  const std::string three = fake_readable_document();
  const struct {
    const char* what;
    std::string contents;
  } kinds[] = {
      {"a PDF", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"},
      {"a text", "Chapter one\nIt was a dark and stormy night.\n"},
      {"an empty file", ""},
      {"\"AT&T\" alone", "AT&T"},
      {"a FORM:DJVM cut short before its kind", three.substr(0, 15)},
      {"a shared file of a document, FORM:DJVI", "AT&TFORM" + three.substr(8, 4) + "DJVI" + three.substr(16)},
      {"thumbnails, FORM:THUM", "AT&TFORM" + three.substr(8, 4) + "THUM" + three.substr(16)},
      {"another IFF file, FORM:AIFF, without \"AT&T\"",
       "FORM" + three.substr(8, 4) + "AIFF" + three.substr(16)},
      {"a list of chunks, LIST", "AT&TLIST" + three.substr(8)},
  };
  for (const auto& kind : kinds) {
    for (const bool djvused_only : {false, true}) {
      for (const bool dry_run : {false, true}) {
        SCOPED_TRACE(std::string(kind.what) + (djvused_only ? ", --djvused" : "") + (dry_run ? ", -n" : ""));
        Library library;
        library.djvused_only = djvused_only;
        library.dry_run = dry_run;
        library.files.entries[library.book].contents = kind.contents;
        const auto before = library.files.entries;

        EXPECT_EQ(library.split({library.book}).status, kCallRefused);

        EXPECT_EQ(library.processes.printed_as_error,
                  "djvu-split-document: " + library.book + " is not a DjVu document\n");
        EXPECT_EQ(library.processes.printed, "");
        EXPECT_TRUE(library.processes.started.empty());
        EXPECT_EQ(library.processes.work_started, 0U);
        EXPECT_EQ(library.files.entries.size(), before.size());
        for (const auto& [path, entry] : before)
          EXPECT_EQ(library.files.entries[path].contents, entry.contents);
        EXPECT_EQ(library.files.readers(), 0U);
      }
    }
  }
  // Of a library, it alone is refused; the others split.
  Library library;
  const std::string text = join_path("/books", "notes.djvu");
  library.files.add_file(text, "not a DjVu document\n");
  EXPECT_EQ(library.split({text, library.book}, std::nullopt, 2).status, kCallRefused);
  expect_finished_split(library);
  EXPECT_NE(
      library.processes.printed_as_error.find("djvu-split-document: " + text +
                                              " is not a DjVu document\n1 of 2 documents split, 1 refused"),
      std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_FALSE(library.files.has(join_path("/books", "notes-pages")));
  for (const auto& started : library.processes.started) EXPECT_EQ(started.arguments.back(), library.book);
}

// Why djvused splits a document that the program does not read itself is
// said only where djvused then splits it, or in a dry run would: never
// before a refusal for another cause, such as DIR or djvused.
TEST(DocumentSplit, SaysWhyDjvusedSplitsOnlyWhereDjvusedThenSplits) {
  const std::string dir = join_path("/books", "b-pages");
  const std::string why =
      join_path("/books", "b.djvu") + ": djvused splits it: its directory is not where it should be\n";
  const struct {
    const char* what;
    std::function<void(Library&)> arrange;
    int status;
    bool said;
  } cases[] = {
      {"split", [](Library&) {}, kEveryDocumentSplit, true},
      {"a dry run", [](Library& l) { l.dry_run = true; }, kEveryDocumentSplit, true},
      {"a DIR that holds a file", [&](Library& l) { l.files.add_file(join_path(dir, "notes.txt"), "x"); },
       kCallRefused, false},
      {"a dry run into a DIR that holds a file",
       [&](Library& l) {
         l.dry_run = true;
         l.files.add_file(join_path(dir, "notes.txt"), "x");
       },
       kCallRefused, false},
      {"no djvused", [](Library& l) { l.processes.djvused = ""; }, kCallRefused, false},
      {"a dry run without djvused",
       [](Library& l) {
         l.dry_run = true;
         l.processes.djvused = "";
       },
       kCallRefused, false},
      {"another run's DIR",
       [&](Library& l) {
         l.files.add_file(join_path(dir, ".djvu-split-document-run"), marker_of("nas", "99"));
         l.files.hold_elsewhere(join_path(dir, ".djvu-split-document-run"));
       },
       kCallRefused, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    test.arrange(library);

    EXPECT_EQ(library.split({library.book}).status, test.status);

    // First, and once.
    const std::string& printed = library.processes.printed;
    EXPECT_EQ(printed.find(why) == 0, test.said) << printed;
    EXPECT_EQ(printed.find("djvused splits it", test.said ? why.size() : 0), std::string::npos) << printed;
    EXPECT_EQ(library.processes.printed_as_error.find("djvused splits it"), std::string::npos);
  }
}

// A selection saves its pages under their own numbers, each proven whole,
// with the tool's entries of those pages alone in script.txt; djvused is
// asked for no other page. A document that has none of them is refused,
// and nothing is made for it.
TEST(DocumentSplit, SavesOnlyTheChosenPagesUnderTheirOwnNumbers) {
  const std::string a = join_path("/books", "a.djvu");
  const std::string b = join_path("/books", "b.djvu");
  const std::string c = join_path("/books", "c.djvu");
  const struct {
    const char* what;
    std::string contents;
  } kinds[] = {
      {"bundled", fake_document(9)},
      {"of no kind the header tells", fake_document_of_no_known_kind(9)},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    Library library;
    library.files.add_file(a, kind.contents);
    library.files.add_file(c, fake_document(2));
    std::string why;
    library.pages = PageSelection::parse("8-,3,5-4", why);
    ASSERT_TRUE(library.pages) << why;

    EXPECT_EQ(library.split({a, b, c}, std::nullopt, 1).status, kCallRefused);

    const std::string dir = join_path("/books", "a-pages");
    Strings expected = {dir, join_path(dir, "output"), join_path(dir, "script.txt")};
    for (const int page : {3, 4, 5, 8, 9}) {
      expected.push_back(page_in(dir, page));
      EXPECT_EQ(check_saved_page(library.files.entries[page_in(dir, page)].contents), SavedPage::kWhole);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(library.files.below(dir), expected);
    std::string script;
    for (const int page : {3, 4, 5, 8, 9}) {
      char entry[64];
      std::snprintf(entry, sizeof entry, "select %d\r\nsave-page-with  output/%04d.djvu\r\n", page, page);
      script += entry;
    }
    EXPECT_EQ(library.files.entries[join_path(dir, "script.txt")].contents, script);
    for (const auto& started : library.processes.started) {
      for (const char* other : {"select 1\r", "select 2\r", "select 6\r", "select 7\r"})
        EXPECT_EQ(started.input.find(other), std::string::npos) << started.input;
    }
    const std::string said = library.processes.printed + library.processes.printed_as_error;
    EXPECT_NE(said.find(a + ": saved 5 of 9 pages in " + join_path(dir, "output")), std::string::npos)
        << said;
    EXPECT_NE(said.find(b + ": saved 1 of 3 pages"), std::string::npos) << said;  // page 3 alone
    EXPECT_NE(
        said.find(c + " has 2 pages, none of them among the pages asked for (8-,3,5-4); nothing was kept"),
        std::string::npos)
        << said;
    EXPECT_FALSE(library.files.has(join_path("/books", "c-pages")));
  }
}

// A dry run looks and tells: what DIR holds decides, as for a real run, and
// djvused only counts. Nothing is made, changed or removed, and no lock is
// left held, whatever DIR holds.
TEST(DocumentSplit, ADryRunSaysWhatWouldBeDoneAndDoesNothing) {
  const std::string dir = join_path("/books", "b-pages");
  const std::string marker = join_path(dir, ".djvu-split-document-run");
  const struct {
    const char* what;
    std::function<void(Library&)> arrange;
    int status;
    std::string said;
  } cases[] = {
      {"no DIR", [](Library&) {}, kEveryDocumentSplit,
       "b.djvu: would save 3 pages in " + join_path(dir, "output") + ", 0001.djvu to 0003.djvu; would make " +
           dir},
      {"an empty DIR", [&](Library& l) { l.files.add_folder(dir); }, kEveryDocumentSplit,
       "would save 3 pages in " + join_path(dir, "output") + ", 0001.djvu to 0003.djvu\n"},
      {"a selection",
       [&](Library& l) {
         std::string why;
         l.pages = PageSelection::parse("2-", why);
       },
       kEveryDocumentSplit,
       "would save 2 of 3 pages in " + join_path(dir, "output") + ", 0002.djvu and 0003.djvu"},
      {"a DIR that is not empty", [&](Library& l) { l.files.add_file(join_path(dir, "notes.txt"), "mine"); },
       kCallRefused, dir + " already exists and is not an empty directory"},
      {"another user's DIR",
       [&](Library& l) {
         l.files.add_folder(dir);
         l.files.others_folders.insert(dir);
       },
       kCallRefused, "another user made"},
      {"a live run's DIR",
       [&](Library& l) {
         l.files.add_file(marker, marker_of("nas", "99"));
         l.files.hold_elsewhere(marker);
       },
       kCallRefused, "another run is splitting into " + dir + " (process 99 on nas)"},
      {"an ended run's leftover",
       [&](Library& l) {
         l.files.add_file(marker, marker_of("nas", "99"));
         l.files.add_file(page_in(dir, 1), "AT&T");
       },
       kEveryDocumentSplit, "; would remove what an interrupted run left in " + dir},
      {"an ended run's leftover with a script cut short",
       [&](Library& l) {
         l.files.add_file(marker, marker_of("nas", "99"));
         l.files.add_file(page_in(dir, 1), "AT&T");
         l.files.add_file(join_path(dir, "script.txt"), "select 1\r\nsave-page");
       },
       kEveryDocumentSplit, "; would remove what an interrupted run left in " + dir},
      {"a finished split whose run was stopped before its marker went",
       [&](Library& l) {
         Library whole;
         ASSERT_EQ(whole.split({whole.book}).status, kEveryDocumentSplit);
         for (const std::string& path : whole.files.below(dir))
           if (!whole.files.entries[path].folder) l.files.add_file(path, whole.files.entries[path].contents);
         l.files.add_file(marker, marker_of("nas", "99"));
       },
       kEveryDocumentSplit,
       "already split: 3 pages in " + join_path(dir, "output") + "; would remove the marker of the run"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    library.dry_run = true;
    test.arrange(library);
    const auto before = library.files.entries;
    const std::size_t holds_before = library.files.holds();  // another run's, where one lives

    EXPECT_EQ(library.split({library.book}).status, test.status);

    const std::string said = library.processes.printed + library.processes.printed_as_error;
    EXPECT_NE(said.find(test.said), std::string::npos) << said;
    EXPECT_EQ(library.files.entries.size(), before.size());
    for (const auto& [path, entry] : before) {
      EXPECT_TRUE(library.files.has(path)) << path;
      EXPECT_EQ(library.files.entries[path].contents, entry.contents) << path;
    }
    for (const auto& started : library.processes.started) EXPECT_EQ(started.arguments[0], "-e");
    EXPECT_EQ(library.files.holds(), holds_before);
    EXPECT_EQ(library.files.open_folders(), 0U);
  }
}

// With --names=title djvused lists the pages with the count, in UTF-8, and
// once the split is whole and its script written, each titled page is
// renamed after its title. A page that cannot be renamed keeps its number,
// and the line says so; nothing that has the name is replaced.
TEST(DocumentSplit, NamesPagesAfterTheirTitlesOnceTheSplitIsWhole) {
  const std::string chapter = "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1";  // Глава 1
  const std::string dir = join_path("/books", "b-pages");
  const std::string output = join_path(dir, "output");
  const std::string book = join_path("/books", "b.djvu");
  const std::string theirs = join_path(output, "Index.djvu");
  const struct {
    const char* what;
    std::string contents;
    std::function<void(Library&)> arrange;
    Strings names;  // in output, pages 1 to 5
    std::vector<std::pair<Strings, std::string>> runs;
    std::string said;
  } cases[] = {
      {"bundled",
       fake_titled_document({"i", chapter, "", "Index", "Index"}),
       [](Library&) {},
       {"i.djvu", chapter + ".djvu", "0003.djvu", "Index (0004).djvu", "Index (0005).djvu"},
       {{{"-u", book}, "n\nls\n" + expected_script(5, "")}},
       ": saved 5 pages in " + output + ", 4 named after their titles\n"},
      {"of no kind the header tells",
       fake_document_of_no_known_kind(5),
       [](Library& l) {
         // Titles the fake djvused lists, with no header that counts files.
         l.files.entries[l.book].contents += std::string("\ntitles\x1ei\x1e") + "\xd0\x93\xd0\xbb\xd0\xb0" +
                                             "\xd0\xb2\xd0\xb0 1\x1e\x1eIndex\x1eIndex";
       },
       {"i.djvu", chapter + ".djvu", "0003.djvu", "Index (0004).djvu", "Index (0005).djvu"},
       {{{"-u", "-e", "n; ls", book}, ""}, {{book}, expected_script(5, "")}},
       ": saved 5 pages in " + output + ", 4 named after their titles\n"},
      {"with the byte order mark that djvused.exe prints in UTF-8",
       fake_titled_document({"i", chapter, "", "Index", "Index"}),
       [](Library& l) {
         l.processes.run_djvused = [&l](const FakeProcesses::Started& process) {
           FakeProcesses::Ran ran = l.processes.default_djvused(process);
           ran.output.insert(0, "\xEF\xBB\xBF");
           return std::optional(ran);
         };
       },
       {"i.djvu", chapter + ".djvu", "0003.djvu", "Index (0004).djvu", "Index (0005).djvu"},
       {{{"-u", book}, "n\nls\n" + expected_script(5, "")}},
       ": saved 5 pages in " + output + ", 4 named after their titles\n"},
      {"through a work folder, where djvused cannot work in DIR",
       fake_titled_document({"i", chapter, "", "Index", "Index"}),
       [](Library& l) { l.processes.djvused_cannot_work_in = "b-pages"; },
       {"i.djvu", chapter + ".djvu", "0003.djvu", "Index (0004).djvu", "Index (0005).djvu"},
       {{{"-u", book}, "n\nls\n" + expected_script(5, "")}},
       ": saved 5 pages in " + output + ", 4 named after their titles\n"},
      {"a rename refused",
       fake_titled_document({"i", chapter, "", "Index", "Index"}),
       [&](Library& l) {
         l.files.refuse = [](const std::string& call) {
           return call.rfind("rename_in", 0) == 0 && call.find("0002.djvu") != std::string::npos;
         };
       },
       {"i.djvu", "0002.djvu", "0003.djvu", "Index (0004).djvu", "Index (0005).djvu"},
       {{{"-u", book}, "n\nls\n" + expected_script(5, "")}},
       ": saved 5 pages in " + output + ", 3 named after their titles; 1 keeps its number (cannot rename " +
           page_in(dir, 2) + " " + chapter + ".djvu: Input/output error)\n"},
      {"a name taken by another program in the meantime",
       fake_titled_document({"i", "ii", "", "", "Index"}),
       [&](Library& l) {
         l.files.refuse = [&l, theirs](const std::string& call) {
           if (call.find("0005.djvu") != std::string::npos) l.files.add_file(theirs, "theirs");
           return false;
         };
       },
       {"i.djvu", "ii.djvu", "0003.djvu", "0004.djvu", "0005.djvu", "Index.djvu"},
       {{{"-u", book}, "n\nls\n" + expected_script(5, "")}},
       ": saved 5 pages in " + output + ", 2 named after their titles; 1 keeps its number (cannot rename " +
           page_in(dir, 5) + " Index.djvu: File exists)\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    library.naming = PageNaming::kTitle;
    library.json = true;
    library.files.entries[library.book].contents = test.contents;
    test.arrange(library);

    EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);

    Strings expected = {dir, output, join_path(dir, "script.txt")};
    for (const std::string& name : test.names) expected.push_back(join_path(output, name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(library.files.below(dir), expected);
    for (const std::string& name : test.names) {
      const std::string& contents = library.files.entries[join_path(output, name)].contents;
      if (join_path(output, name) == theirs) {
        EXPECT_EQ(contents, "theirs");
      } else {
        EXPECT_EQ(check_saved_page(contents), SavedPage::kWhole) << name;
      }
    }
    EXPECT_EQ(library.files.entries[join_path(dir, "script.txt")].contents, expected_script(5));
    for (const auto& [path, entry] : library.files.entries)
      EXPECT_EQ(path.find("djvu-split-"), std::string::npos) << path;  // no work folder stays
    ASSERT_EQ(library.processes.started.size(), test.runs.size());
    for (std::size_t run = 0; run < test.runs.size(); ++run) {
      EXPECT_EQ(library.processes.started[run].arguments, test.runs[run].first);
      EXPECT_EQ(library.processes.started[run].input, test.runs[run].second);
    }
    EXPECT_EQ(without_djvused_lines(library.processes.printed_as_error), library.book + test.said);
    // The JSON names each page's file as it is, and its title.
    const nlohmann::json object =
        nlohmann::json::parse(library.processes.printed.substr(0, library.processes.printed.find('\n')));
    ASSERT_EQ(object["saved"].size(), 5U);
    for (std::size_t index = 0; index < 5; ++index)
      EXPECT_EQ(object["saved"][index]["file"], join_path(output, test.names[index]));
    EXPECT_EQ(object["saved"][0]["title"], "i");
    EXPECT_TRUE(object["saved"][2]["title"].is_null());
  }
}

// Where the listing does not add up, the pages keep their numbers and the
// line says why; a dry run names the first and last pages as they would be.
TEST(DocumentSplit, KeepsNumbersWhereTitlesCannotBeReadAndADryRunNamesTheFiles) {
  Library library;
  library.naming = PageNaming::kTitle;
  library.files.entries[library.book].contents = fake_titled_document({"a", "b", "c"});
  library.processes.run_djvused = [&library](const FakeProcesses::Started& process) {
    FakeProcesses::Ran ran = library.processes.default_djvused(process);
    ran.output.erase(ran.output.find("   3 P"));  // a page missing from the list
    return std::optional(ran);
  };

  EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);

  expect_finished_split(library);
  EXPECT_EQ(without_djvused_lines(library.processes.printed),
            library.book + ": saved 3 pages in " + join_path(library.pages_folder, "output") +
                "; its page titles could not be read, so its pages keep their numbers\n");

  Library looked;
  looked.naming = PageNaming::kTitle;
  looked.dry_run = true;
  looked.files.entries[looked.book].contents = fake_titled_document({"CON", "", "ii"});
  EXPECT_EQ(looked.split({looked.book}).status, kEveryDocumentSplit);
  EXPECT_EQ(without_djvused_lines(looked.processes.printed),
            looked.book + ": would save 3 pages in " + join_path(looked.pages_folder, "output") +
                ", first CON (0001).djvu, last ii.djvu; would make " + looked.pages_folder + "\n");
  EXPECT_FALSE(looked.files.has(looked.pages_folder));
  EXPECT_EQ(looked.processes.started.at(0).arguments, Strings({"-u", "-e", "n; ls", looked.book}));
}

// Every file-system call of a run refused in turn: a run reports success
// only with every page whole, and whatever fails leaves the library as it
// was, or says what it could not remove.
TEST(DocumentSplit, NoRefusedCallMakesAFailureLookLikeSuccessOrLosesAFile) {
  enum class Scenario { kInDir, kInAWorkFolder, kTakingOverALeftover, kSplitItself };
  for (const Scenario scenario :
       {Scenario::kInDir, Scenario::kInAWorkFolder, Scenario::kTakingOverALeftover, Scenario::kSplitItself}) {
    const char* name = scenario == Scenario::kInDir                 ? "in DIR"
                       : scenario == Scenario::kInAWorkFolder       ? "in a work folder"
                       : scenario == Scenario::kTakingOverALeftover ? "taking over a leftover"
                                                                    : "split by the program itself";
    int runs = 0;
    for (int refused_call = 1;; ++refused_call) {
      SCOPED_TRACE("call " + std::to_string(refused_call) + ", " + name);
      Library library;
      const std::string dir = library.pages_folder;
      const std::string elsewhere = join_path(join_path("/", "elsewhere"), "0001.djvu");
      library.files.add_file(elsewhere, "the user's page");
      if (scenario == Scenario::kInAWorkFolder) library.processes.djvused_cannot_work_in = "b-pages";
      if (scenario == Scenario::kSplitItself) {
        library.book_contents = fake_readable_document();
        library.files.entries[library.book].contents = library.book_contents;
      }
      if (scenario == Scenario::kTakingOverALeftover) {
        library.files.add_file(join_path(dir, ".djvu-split-document-run"), marker_of("this-machine", "77"));
        library.files.add_link(join_path(dir, "document.djvu"), library.book);
        library.files.add_file(page_in(dir, 1), "AT&T");
      }
      int calls = 0;
      library.files.refuse = [&calls, refused_call](const std::string&) { return ++calls == refused_call; };
      const SplitRunResult result = library.split({library.book});
      if (calls < refused_call) break;  // the run made fewer calls: every one has been refused
      ++runs;
      library.expect_untouched();
      EXPECT_EQ(library.files.entries[elsewhere].contents, "the user's page");
      const std::string work_folder = join_path("/", "djvu-split-1");
      const std::string& said = library.processes.printed_as_error;
      if (result.status == kEveryDocumentSplit) {
        EXPECT_EQ(library.files.entries[join_path(dir, "script.txt")].contents, expected_script(3));
        for (int page = 1; page <= 3; ++page) {
          EXPECT_EQ(check_saved_page(library.files.entries[page_in(dir, page)].contents), SavedPage::kWhole);
        }
      } else {
        // Before a take-over, the leftover is as it was; after it, or in a
        // folder of its own, the run's files are gone, or the message says
        // where they are.
        const bool leftover_as_it_was = scenario == Scenario::kTakingOverALeftover &&
                                        library.files.has(page_in(dir, 1)) &&
                                        library.files.below(dir).size() == 5;
        EXPECT_TRUE(leftover_as_it_was || !library.files.has(dir) ||
                    said.find("still in " + dir) != std::string::npos ||
                    said.find(dir + " is empty again") != std::string::npos ||
                    said.find("cannot remove") != std::string::npos ||
                    library.files.below(dir) == Strings{dir})
            << said;
        EXPECT_TRUE(!library.files.has(work_folder) || said.find(work_folder) != std::string::npos) << said;
      }
      // This run's marker stays only where the run says so.
      const std::string marker = join_path(dir, ".djvu-split-document-run");
      EXPECT_TRUE(!library.files.has(marker) ||
                  library.files.entries[marker].contents != marker_text(library.processes.identity) ||
                  said.find("could not remove " + marker) != std::string::npos ||
                  said.find("still in " + dir) != std::string::npos)
          << said;
      ASSERT_LT(refused_call, 1000);
    }
    EXPECT_GT(runs, 12);
  }
}

}  // namespace
