#include "split/split_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expected_script.h"
#include "fake_library.h"
#include "platform/paths.h"
#include "split/run_folder.h"
#include "djvu/saved_page_check.h"

namespace {

// What a run writes before the pages: its marker. The script comes last.
std::size_t bytes_before_pages() {
  FakeFileSystem files;
  return marker_text(FakeProcesses(files).identity).size();
}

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
TEST(RunSplit, SavesEveryPageWithTheToolsScriptAndKeepsOnlyPagesAndScript) {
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
TEST(RunSplit, LeavesNothingBehindWhenADocumentCannotBeSplit) {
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
      {"djvused cannot read the document", [](Library& l) { l.files.entries[l.book].contents = "not djvu"; },
       kSomeDocumentFailed,
       "djvu-split-document: " + join_path("/books", "b.djvu") +
           ": djvused could not count its pages (djvused: *** Cannot open"},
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
         l.files.entries[l.book].contents = std::string(
             "AT&TFORM\0\0\0\x20"
             "DJVMDIRM\0\0\0\x05\x01",
             25);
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

TEST(RunSplit, EmptiesAGivenEmptyFolderAgainAndRemovesTheFoldersItMade) {
  const std::size_t kBeforePages = bytes_before_pages();
  {
    Library library;
    library.files.add_folder("/pages");
    library.files.free_space = kBeforePages;
    EXPECT_EQ(library.split({library.book}, "/pages").status, kSomeDocumentFailed);
    EXPECT_EQ(library.files.below("/pages"), Strings{"/pages"});
    EXPECT_NE(library.processes.printed_as_error.find("/pages is empty again"), std::string::npos);
  }
  {
    Library library;
    library.files.free_space = kBeforePages;
    const std::string deep = join_path(join_path("/new", "a"), "b");
    EXPECT_EQ(library.split({library.book}, deep).status, kSomeDocumentFailed);
    EXPECT_FALSE(library.files.has("/new"));
  }
}

struct LeftoverCase {
  const char* what;
  std::function<void(Library&)> arrange;
  bool taken_over;
  std::string message;  // a part of what is printed
};

// What a run that has ended left in DIR is taken over only when nothing
// holds its marker, whatever the marker says, and DIR holds nothing but what
// a run makes, with no link that clean-up would follow. Nothing else is
// touched: not the user's files, nor anything a link leads to.
TEST(RunSplit, TakesOverWhatARunKilledOutrightLeftAndNothingElse) {
  const std::string dir = join_path("/books", "b-pages");
  const std::string elsewhere = join_path("/", "elsewhere");
  const std::string marker = join_path(dir, ".djvu-split-document-run");
  const LeftoverCase cases[] = {
      {"a killed run", [](Library&) {}, true, "removed what an interrupted run left in " + dir},
      {"a run of another machine, or an earlier boot, that has ended",
       [&](Library& l) { l.files.entries[marker].contents = marker_of("nas", "4242"); }, true,
       "removed what an interrupted run left in " + dir},
      {"a marker left empty by a run stopped as it made it",
       [&](Library& l) { l.files.entries[marker].contents = ""; }, true, "removed what"},
      {"a marker of an earlier version",
       [&](Library& l) {
         l.files.entries[marker].contents =
             "djvu-split-document run\nhost this-machine\nboot 1\nprocess-space pid:[1]\nprocess 12 3\n";
       },
       true, "removed what"},
      {"the document through a link",
       [&](Library& l) { l.files.add_link(join_path(dir, "document.djvu"), l.book); }, true, "removed what"},
      {"a run that still works, here or on a machine of the same name",
       [&](Library& l) { l.files.hold_elsewhere(marker); }, false,
       "another run is splitting into " + dir + " (process 77 on this-machine)"},
      {"a run that still works on another machine",
       [&](Library& l) {
         l.files.entries[marker].contents = marker_of("nas", "99");
         l.files.hold_elsewhere(marker);
       },
       false, "another run is splitting into " + dir + " (process 99 on nas)"},
      {"a marker this user may not change",
       [&](Library& l) {
         l.files.refuse = [](const std::string& call) { return call.rfind("hold_file", 0) == 0; };
       },
       false,
       "cannot take over what a stopped run left in " + dir + ": cannot lock " + marker +
           ": Input/output error"},
      {"a finished split whose marker stayed",
       [&](Library& l) { l.files.add_file(join_path(dir, "script.txt"), "select 1\r\n"); }, false,
       dir + " holds a finished split whose marker stayed"},
      {"a file of the user's",
       [&](Library& l) { l.files.add_file(join_path(dir, "notes.txt"), "the user's"); }, false,
       join_path(dir, "notes.txt") + ", which is not what a run makes there; check it"},
      {"output as a link to another folder",
       [&](Library& l) {
         l.files.entries.erase(page_in(dir, 1));
         l.files.entries.erase(join_path(dir, "output"));
         l.files.add_file(join_path(join_path(elsewhere, "output"), "0001.djvu"), "the user's page");
         l.files.add_link(join_path(dir, "output"), join_path(elsewhere, "output"));
       },
       false, join_path(dir, "output") + ", which is not what a run makes there"},
      {"output where another file system is mounted",
       [&](Library& l) { l.files.mount_points.insert(join_path(dir, "output")); }, false,
       join_path(dir, "output") + ", which is not what a run makes there"},
      {"a page as a link",
       [&](Library& l) {
         l.files.add_file(join_path(elsewhere, "0002.djvu"), "the user's page");
         l.files.add_link(page_in(dir, 2), join_path(elsewhere, "0002.djvu"));
       },
       false, "which is not what a run makes there"},
      {"the marker as a link",
       [&](Library& l) {
         l.files.add_file(join_path(elsewhere, "marker"), l.files.entries[marker].contents);
         l.files.add_link(marker, join_path(elsewhere, "marker"));
       },
       false, "holds a run's marker, but not as a plain file; check " + marker},
  };
  for (const LeftoverCase& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    library.files.add_file(marker, marker_of("this-machine", "77"));
    library.files.add_file(join_path(dir, "document.djvu"), fake_document(3));
    library.files.add_file(page_in(dir, 1), "AT&T");
    test.arrange(library);
    const auto before = library.files.entries;

    const SplitRunResult result = library.split({library.book});

    const std::string said = library.processes.printed + library.processes.printed_as_error;
    EXPECT_NE(said.find(test.message), std::string::npos) << said;
    library.expect_untouched();
    for (const auto& [path, entry] : before) {
      if (path.rfind(elsewhere, 0) == 0) {
        EXPECT_EQ(library.files.entries[path].contents, entry.contents) << path;
      }
    }
    if (test.taken_over) {
      EXPECT_EQ(result.status, kEveryDocumentSplit);
      expect_finished_split(library);
    } else {
      EXPECT_EQ(result.status, kCallRefused);
      EXPECT_EQ(library.files.entries.size(), before.size());
      for (const auto& [path, entry] : before) {
        EXPECT_TRUE(library.files.has(path)) << path << " is gone";
        EXPECT_EQ(library.files.entries[path].contents, entry.contents) << path;
      }
    }
  }
}

// A page that another program holds when a failed split cleans up stays,
// and the marker with it, so that the same command, once the page is free,
// takes the folder over and splits.
TEST(RunSplit, KeepsItsMarkerWithWhatCannotBeRemovedAndTakesItOverOnceFree) {
  Library library;
  const std::string marker = join_path(library.pages_folder, ".djvu-split-document-run");
  library.processes.run_djvused = [&](const FakeProcesses::Started& process) {
    const FakeProcesses::Ran ran = library.processes.default_djvused(process);
    library.files.entries[page_in(library.pages_folder, 2)].locked = true;  // an antivirus scans it
    library.files.entries.erase(page_in(library.pages_folder, 3));
    return std::optional(ran);
  };

  EXPECT_EQ(library.split({library.book}).status, kSomeDocumentFailed);

  EXPECT_NE(library.processes.printed_as_error.find("what could not be removed is still in " +
                                                    library.pages_folder),
            std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_TRUE(library.files.has(page_in(library.pages_folder, 2)));
  EXPECT_TRUE(library.files.has(marker));
  EXPECT_EQ(library.files.holds(), 0U);

  library.files.entries[page_in(library.pages_folder, 2)].locked = false;
  library.processes.run_djvused = nullptr;
  library.processes.printed.clear();
  EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit) << library.processes.printed_as_error;
  EXPECT_NE(library.processes.printed.find("removed what an interrupted run left in " + library.pages_folder),
            std::string::npos);
  EXPECT_EQ(library.files.entries[join_path(library.pages_folder, "script.txt")].contents,
            expected_script(3));
  EXPECT_FALSE(library.files.has(marker));
}

// A DIR given as a link is the folder it leads to, for the split and for a
// later run that takes over what a killed one left there.
TEST(RunSplit, WorksInTheFolderADirGivenAsALinkLeadsTo) {
  Library library;
  const std::string real = join_path(join_path("/", "real"), "pages");
  const std::string given = join_path("/", "pages-link");
  library.files.add_folder(real);
  library.files.add_link(given, real);
  library.files.add_file(join_path(real, ".djvu-split-document-run"), marker_of("this-machine", "77"));
  library.files.add_file(page_in(real, 1), "AT&T");

  EXPECT_EQ(library.split({library.book}, given).status, kEveryDocumentSplit)
      << library.processes.printed_as_error;

  EXPECT_NE(library.processes.printed.find("removed what an interrupted run left in " + given),
            std::string::npos)
      << library.processes.printed;
  EXPECT_EQ(library.files.entries[given].link_to, real);
  EXPECT_EQ(library.files.entries[join_path(real, "script.txt")].contents, expected_script(3));
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(check_saved_page(library.files.entries[page_in(real, page)].contents), SavedPage::kWhole);
  }
  EXPECT_FALSE(library.files.has(join_path(real, ".djvu-split-document-run")));
}

// A split whose marker cannot be removed (a virus scanner holds it) is
// still a finished split: a later run, even of another document, refuses
// rather than take it over and delete its pages.
TEST(RunSplit, NeverTakesOverAFinishedSplitWhoseMarkerStayed) {
  Library library;
  const std::string marker = join_path(library.pages_folder, ".djvu-split-document-run");
  // Another program locks the marker while djvused works.
  bool locked = false;
  library.processes.run_djvused = [&](const FakeProcesses::Started& process) {
    if (!locked) library.files.entries[marker].locked = locked = true;
    return library.processes.default_djvused(process);
  };

  EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);
  EXPECT_NE(library.processes.printed_as_error.find("could not remove " + marker), std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_NE(library.processes.printed_as_error.find("removes it once it can, and keeps the split"),
            std::string::npos);

  // The run has ended; another document is split into the same folder.
  library.processes.identity.process = "4343";
  library.processes.run_djvused = nullptr;
  library.files.add_file(join_path("/books", "other.djvu"), fake_document(2));
  const auto before = library.files.entries;
  library.processes.printed_as_error.clear();

  EXPECT_EQ(library.split({join_path("/books", "other.djvu")}, library.pages_folder).status, kCallRefused);
  EXPECT_NE(library.processes.printed_as_error.find("holds a finished split whose marker stayed"),
            std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_EQ(library.files.entries.size(), before.size());
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(check_saved_page(library.files.entries[page_in(library.pages_folder, page)].contents),
              SavedPage::kWhole);
  }

  // Once the scanner lets the marker go, the next run removes it, and still
  // refuses: the split is kept as a whole run leaves it.
  library.files.entries[marker].locked = false;
  library.processes.printed_as_error.clear();
  EXPECT_EQ(library.split({join_path("/books", "other.djvu")}, library.pages_folder).status, kCallRefused);
  EXPECT_NE(library.processes.printed_as_error.find("already holds a split of 3 pages"), std::string::npos)
      << library.processes.printed_as_error;
  expect_finished_split(library);
}

// What a finished split holds is checked before its marker goes: a script
// that is not a run's for the pages there, a page missing, or a file of the
// user's leaves the marker in, and the message says to see to it by hand.
TEST(RunSplit, RemovesAStoppedRunsMarkerFromAFinishedSplitOnlyWhereTheSplitIsARunsWhole) {
  const std::string dir = join_path("/books", "b-pages");
  const std::string marker = join_path(dir, ".djvu-split-document-run");
  const struct {
    const char* what;
    std::function<void(Library&)> change;
  } cases[] = {
      {"a script edited since",
       [&](Library& l) { l.files.entries[join_path(dir, "script.txt")].contents += "n\n"; }},
      {"a page missing", [&](Library& l) { l.files.entries.erase(page_in(dir, 2)); }},
      {"a page past the script's", [&](Library& l) { l.files.add_file(page_in(dir, 4), "AT&T"); }},
      {"a file of the user's",
       [&](Library& l) { l.files.add_file(join_path(dir, "notes.txt"), "the user's"); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    ASSERT_EQ(library.split({library.book}).status, kEveryDocumentSplit);
    library.files.add_file(marker, marker_of("this-machine", "77"));
    test.change(library);
    const auto before = library.files.entries;
    library.processes.printed_as_error.clear();

    EXPECT_EQ(library.split({library.book}).status, kCallRefused);

    EXPECT_NE(library.processes.printed_as_error.find(dir + " holds a finished split whose marker stayed"),
              std::string::npos)
        << library.processes.printed_as_error;
    EXPECT_EQ(library.files.entries.size(), before.size());
    for (const auto& [path, entry] : before)
      EXPECT_EQ(library.files.entries[path].contents, entry.contents) << path;
  }
}

// As djvused.exe in a folder whose path the ANSI code page cannot hold.
TEST(RunSplit, LetsDjvusedWorkInAPlainFolderWhereItCannotWorkInDir) {
  const std::string killed = join_path("/", "djvu-split-1");
  const std::string foreign = join_path("/", "djvu-split-2");
  const auto arrange = [&](Library& library) {
    library.processes.djvused_cannot_work_in = "b-pages";
    library.files.add_file(join_path(killed, ".djvu-split-document-run"), marker_of("this-machine", "76"));
    library.files.add_file(page_in(killed, 1), "AT&T");
    library.files.add_file(join_path(foreign, "notes.txt"), "not the program's");
  };
  {
    Library library;
    arrange(library);

    EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);

    ASSERT_EQ(library.processes.started.size(), 1U);
    EXPECT_EQ(library.processes.started[0].folder, join_path(killed, "output"));  // taken over once emptied
    EXPECT_EQ(library.files.entries[join_path(library.pages_folder, "script.txt")].contents,
              expected_script(3));
    for (int page = 1; page <= 3; ++page) {
      EXPECT_EQ(check_saved_page(library.files.entries[page_in(library.pages_folder, page)].contents),
                SavedPage::kWhole);
    }
    EXPECT_FALSE(library.files.has(killed));
    EXPECT_EQ(library.files.entries[join_path(foreign, "notes.txt")].contents, "not the program's");
  }
  {
    Library library;
    arrange(library);
    // Room for the run's files and one page, once the killed run's are gone.
    const std::size_t freed =
        library.files.entries[join_path(killed, ".djvu-split-document-run")].contents.size() + 4;
    library.files.free_space =
        bytes_before_pages() + marker_text(library.processes.identity).size() + 30 - freed;

    EXPECT_EQ(library.split({library.book}).status, kSomeDocumentFailed);

    EXPECT_NE(library.processes.printed_as_error.find("page 2 of 3"), std::string::npos)
        << library.processes.printed_as_error;
    EXPECT_FALSE(library.files.has(killed));
    EXPECT_FALSE(library.files.has(library.pages_folder));
    EXPECT_TRUE(library.files.has(join_path(foreign, "notes.txt")));
  }
  {
    // A leftover whose page another program holds is passed over for the
    // next work folder, and stays with its marker.
    Library library;
    arrange(library);
    library.files.refuse = [&](const std::string& call) {
      return call == "remove_file_in " + page_in(killed, 1);
    };

    EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);

    ASSERT_EQ(library.processes.started.size(), 1U);
    EXPECT_EQ(library.processes.started[0].folder, join_path(join_path("/", "djvu-split-3"), "output"));
    EXPECT_TRUE(library.files.has(page_in(killed, 1)));
    EXPECT_TRUE(library.files.has(join_path(killed, ".djvu-split-document-run")));
    EXPECT_EQ(library.files.entries[join_path(foreign, "notes.txt")].contents, "not the program's");
    EXPECT_FALSE(library.files.has(join_path("/", "djvu-split-3")));
  }
  {
    // An empty work folder, as a run killed before its marker leaves it, is
    // claimed as an empty DIR is, and stays; a link with a work folder's
    // name is passed over, untouched.
    Library library;
    library.processes.djvused_cannot_work_in = "b-pages";
    library.files.add_folder(killed);
    library.files.add_file(join_path(join_path("/", "users"), "notes.txt"), "the user's");
    library.files.add_link(foreign, join_path("/", "users"));
    const auto before = library.files.entries;

    EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);

    ASSERT_EQ(library.processes.started.size(), 1U);
    EXPECT_EQ(library.processes.started[0].folder, join_path(killed, "output"));
    EXPECT_EQ(library.files.below(killed), Strings{killed});
    EXPECT_TRUE(library.files.entries[killed].folder);
    EXPECT_EQ(library.files.entries[foreign].link_to, before.at(foreign).link_to);
    EXPECT_EQ(library.files.below(join_path("/", "users")),
              (Strings{join_path("/", "users"), join_path(join_path("/", "users"), "notes.txt")}));
  }
}

// A selection saves its pages under their own numbers, each proven whole,
// with the tool's entries of those pages alone in script.txt; djvused is
// asked for no other page. A document that has none of them is refused,
// and nothing is made for it.
TEST(RunSplit, SavesOnlyTheChosenPagesUnderTheirOwnNumbers) {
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

// Quiet, on a console too: the errors, and nothing else, no running count
// nor a document's line nor the summary.
TEST(RunSplit, SaysNothingButErrorsWhenQuiet) {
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

// A dry run looks and tells: what DIR holds decides, as for a real run, and
// djvused only counts. Nothing is made, changed or removed, and no lock is
// left held, whatever DIR holds.
TEST(RunSplit, ADryRunSaysWhatWouldBeDoneAndDoesNothing) {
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

// With --json, standard output is a JSON object per document as it ends and
// the summary, nothing else, on a console too; each split's object names
// every file in its output, and the words go to standard error.
TEST(RunSplit, TellsEachDocumentAsJsonLinesNamingEveryFileSaved) {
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

// With --names=title djvused lists the pages with the count, in UTF-8, and
// once the split is whole and its script written, each titled page is
// renamed after its title. A page that cannot be renamed keeps its number,
// and the line says so; nothing that has the name is replaced.
TEST(RunSplit, NamesPagesAfterTheirTitlesOnceTheSplitIsWhole) {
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
    library.names_from_titles = true;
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
TEST(RunSplit, KeepsNumbersWhereTitlesCannotBeReadAndADryRunNamesTheFiles) {
  Library library;
  library.names_from_titles = true;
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
  looked.names_from_titles = true;
  looked.dry_run = true;
  looked.files.entries[looked.book].contents = fake_titled_document({"CON", "", "ii"});
  EXPECT_EQ(looked.split({looked.book}).status, kEveryDocumentSplit);
  EXPECT_EQ(without_djvused_lines(looked.processes.printed),
            looked.book + ": would save 3 pages in " + join_path(looked.pages_folder, "output") +
                ", first CON (0001).djvu, last ii.djvu; would make " + looked.pages_folder + "\n");
  EXPECT_FALSE(looked.files.has(looked.pages_folder));
  EXPECT_EQ(looked.processes.started.at(0).arguments, Strings({"-u", "-e", "n; ls", looked.book}));
}

TEST(RunSplit, SplitsALibrarySideBySideAndKeepsWhatSucceeded) {
  Library library;
  Strings documents;
  for (const char* name : {"a.djvu", "b.djvu", "c.djvu", "d.djvu", "e.djvu"}) {
    documents.push_back(join_path("/books", name));
    library.files.add_file(documents.back(), fake_document(2));
  }
  library.files.entries[join_path("/books", "c.djvu")].contents = "broken";

  const SplitRunResult result = library.split(documents, std::nullopt, 2);

  EXPECT_EQ(result.status, kSomeDocumentFailed);
  EXPECT_EQ(library.processes.most_running_at_once, 2U);
  for (const char* name : {"a", "b", "d", "e"}) {
    EXPECT_TRUE(library.files.has(page_in(join_path("/books", std::string(name) + "-pages"), 2))) << name;
  }
  EXPECT_FALSE(library.files.has(join_path("/books", "c-pages")));
  EXPECT_NE(library.processes.printed_as_error.find("4 of 5 documents split, 1 failed"), std::string::npos);
}

// Documents that the program reads itself go side by side too: with -j 2
// each has its pages written as work beside the others, into its held
// output folder, each page read back as it is written; work that fails
// fails its document alone, saying why, with nothing kept. With -j 1, or
// where the work cannot be started, the run writes them in its own course,
// and checks them the same way.
TEST(RunSplit, WritesTheDocumentsItReadsSideBySide) {
  const auto library_of = [](Library& library) {
    Strings documents;
    for (const char* name : {"a.djvu", "b.djvu", "c.djvu"}) {
      documents.push_back(join_path("/books", name));
      library.files.add_file(documents.back(), fake_readable_document());
    }
    return documents;
  };
  const std::string page_2_of_b = page_in(join_path("/books", "b-pages"), 2);
  Library library;
  const Strings documents = library_of(library);
  library.files.refuse = [&page_2_of_b](const std::string& call) {
    return call == "write_new_file " + page_2_of_b;
  };

  const SplitRunResult result = library.split(documents, std::nullopt, 2);

  EXPECT_EQ(result.status, kSomeDocumentFailed);
  EXPECT_EQ(library.processes.most_running_at_once, 2U);
  EXPECT_EQ(library.processes.work_started, 3U);
  EXPECT_TRUE(library.processes.started.empty());
  for (const char* name : {"a", "c"}) {
    const std::string folder = join_path("/books", std::string(name) + "-pages");
    for (int page = 1; page <= 3; ++page) {
      EXPECT_EQ(check_saved_page(library.files.entries[page_in(folder, page)].contents), SavedPage::kWhole);
    }
    EXPECT_EQ(library.files.entries[join_path(folder, "script.txt")].contents, expected_script(3));
  }
  EXPECT_FALSE(library.files.has(join_path("/books", "b-pages")));
  EXPECT_NE(library.processes.printed_as_error.find("djvu-split-document: " + documents[1] +
                                                    ": cannot write " + page_2_of_b + ": "),
            std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_NE(library.processes.printed_as_error.find("2 of 3 documents split, 1 failed"), std::string::npos);
  EXPECT_EQ(library.files.readers(), 0U);
  EXPECT_EQ(library.files.open_folders(), 0U);

  // How the pages are written, and what becomes of b: its page 2 written
  // with a byte lost unseen, or gone once the work has ended.
  struct Case {
    const char* name;
    int jobs;
    bool work_fails_to_start;
    const char* fault;  // "", "changed unseen", "gone" or "a link"
    std::size_t work_started;
    std::string error;  // about b; "" where every document splits
  };
  const Case cases[] = {
      {"-j 1", 1, false, "", 0, ""},
      {"work that cannot be started", 2, true, "", 0, ""},
      {"-j 2, a page changed unseen", 2, false, "changed unseen", 3,
       ": cannot write " + page_2_of_b + ": Input/output error; nothing was kept"},
      {"-j 1, a page changed unseen", 1, false, "changed unseen", 0,
       ": cannot write " + page_2_of_b + ": Input/output error; nothing was kept"},
      {"-j 2, a page gone once written", 2, false, "gone", 3,
       ": page 2 of 3, " + page_2_of_b + ", is missing; nothing was kept"},
      {"-j 2, a page turned into a link once written", 2, false, "a link", 3,
       ": page 2 of 3, " + page_2_of_b + ", is missing; what could not be removed is still in " +
           join_path("/books", "b-pages")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Library alone;
    const Strings books = library_of(alone);
    alone.processes.work_fails_to_start = test.work_fails_to_start;
    const std::string_view fault = test.fault;
    if (fault == "changed unseen") alone.files.changes_unseen.insert(page_2_of_b);
    if (fault == "gone" || fault == "a link") {
      alone.processes.run_work = [&alone, &page_2_of_b, fault](const Processes::Work& work) {
        const std::atomic<bool> stop{false};
        ProcessEnd end = work(stop);
        if (alone.files.entries.erase(page_2_of_b) != 0 && fault == "a link")
          alone.files.add_link(page_2_of_b, join_path("/books", "a-pages"));
        return end;
      };
    }

    const int status = alone.split(books, std::nullopt, test.jobs).status;

    EXPECT_EQ(status, test.error.empty() ? kEveryDocumentSplit : kSomeDocumentFailed);
    EXPECT_EQ(alone.processes.work_started, test.work_started);
    EXPECT_TRUE(alone.processes.started.empty());
    for (const char* name : {"a", "b", "c"}) {
      const std::string folder = join_path("/books", std::string(name) + "-pages");
      if (!test.error.empty() && std::string_view(name) == "b") {
        // A link is not the run's to remove, nor what it leads to.
        EXPECT_EQ(alone.files.has(folder), fault == "a link");
        continue;
      }
      EXPECT_EQ(alone.files.entries[page_in(folder, 3)].contents, whole_page_bytes()) << name;
    }
    if (!test.error.empty()) {
      EXPECT_NE(alone.processes.printed_as_error.find("djvu-split-document: " + books[1] + test.error),
                std::string::npos)
          << alone.processes.printed_as_error;
    }
    EXPECT_EQ(alone.files.readers(), 0U);
  }
}

// While every process it may run is busy, the run reads the next document
// ahead, so that it starts as soon as one ends; what there is to say of
// it, it says in its turn: each line once, in the documents' order.
TEST(RunSplit, ReadsTheNextDocumentWhileDjvusedWorks) {
  Library library;
  const std::string a = join_path("/books", "a.djvu");
  const std::string b = join_path("/books", "b.djvu");  // djvused's, which the program says
  const std::string missing = join_path("/books", "missing.djvu");
  library.files.add_file(a, fake_document(2));
  library.files.add_file(b, fake_document(2));
  std::size_t calls_when_a_ended = 0;
  library.processes.run_djvused = [&](const FakeProcesses::Started& process) {
    if (calls_when_a_ended == 0) calls_when_a_ended = library.files.calls.size();
    return std::optional(library.processes.default_djvused(process));
  };

  const SplitRunResult result = library.split({a, b, b, missing}, std::nullopt, 1);

  EXPECT_EQ(result.status, kCallRefused);
  const std::string& said = library.processes.printed;
  const std::string& said_as_error = library.processes.printed_as_error;
  EXPECT_NE(said_as_error.find("2 of 4 documents split, 2 refused"), std::string::npos) << said_as_error;
  const std::size_t a_saved = said.find(a + ": saved 2 pages");
  const std::size_t b_noted = said.find(b + ": djvused splits it");
  ASSERT_NE(a_saved, std::string::npos) << said;
  ASSERT_NE(b_noted, std::string::npos) << said;
  EXPECT_LT(a_saved, b_noted) << said;
  EXPECT_EQ(said.find(b + ": djvused splits it", b_noted + 1), std::string::npos) << "said twice: " << said;
  for (const std::string& refusal : {b + " would go to", "no such document: " + missing}) {
    const std::size_t first = said_as_error.find(refusal);
    EXPECT_NE(first, std::string::npos) << said_as_error;
    EXPECT_EQ(said_as_error.find(refusal, first + 1), std::string::npos) << "said twice: " << said_as_error;
  }
  // b was read while a's djvused ran.
  const auto read = std::find(library.files.calls.begin(), library.files.calls.end(), "read_file " + b);
  ASSERT_NE(read, library.files.calls.end());
  EXPECT_LT(static_cast<std::size_t>(read - library.files.calls.begin()), calls_when_a_ended);
  EXPECT_EQ(library.files.readers(), 0U);
}

// Of several documents, the status names the worst cause: one tried and
// not finished, then one refused.
TEST(RunSplit, EndsALibraryWithTheStatusOfItsWorstCause) {
  struct Case {
    Strings documents;  // "split", "failed" or "refused": what becomes of each
    int status;
    std::string summary;
  };
  const Case cases[] = {
      {{"split", "split"}, kEveryDocumentSplit, "2 of 2 documents split"},
      {{"split", "refused"}, kCallRefused, "1 of 2 documents split, 1 refused"},
      {{"refused", "refused"}, kCallRefused, "0 of 2 documents split, 2 refused"},
      {{"split", "failed"}, kSomeDocumentFailed, "1 of 2 documents split, 1 failed"},
      {{"refused", "failed", "split"}, kSomeDocumentFailed, "1 of 3 documents split, 1 failed, 1 refused"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.summary);
    Library library;
    Strings documents;
    for (const std::string& fate : test.documents) {
      documents.push_back(join_path("/books", fate + std::to_string(documents.size()) + ".djvu"));
      if (fate == "split") library.files.add_file(documents.back(), fake_document(2));
      if (fate == "failed") library.files.add_file(documents.back(), "not djvu");
    }

    EXPECT_EQ(library.split(documents).status, test.status);
    EXPECT_NE((library.processes.printed + library.processes.printed_as_error).find(test.summary),
              std::string::npos)
        << library.processes.printed << library.processes.printed_as_error;
  }
}

TEST(RunSplit, AnInterruptionStopsDjvusedAndRemovesWhatTheRunMade) {
  Library library;
  library.files.add_file(join_path("/books", "c.djvu"), fake_document(2));
  library.processes.interrupt_at_wait = 1;  // while djvused works on the first

  const SplitRunResult result = library.split({library.book, join_path("/books", "c.djvu")}, std::nullopt, 1);

  EXPECT_TRUE(result.interrupted);
  EXPECT_TRUE(library.processes.stopped);
  EXPECT_FALSE(library.files.has(library.pages_folder));
  EXPECT_FALSE(library.files.has(join_path("/books", "c-pages")));
  EXPECT_NE(library.processes.printed_as_error.find("0 of 2 documents split, 1 failed, 1 not begun"),
            std::string::npos);
  library.expect_untouched();
}

TEST(RunSplit, DrawsARunningCountOnAConsoleOnlyAndWaitsForAKeyWhenAlone) {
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

// Every file-system call of a run refused in turn: a run reports success
// only with every page whole, and whatever fails leaves the library as it
// was, or says what it could not remove.
TEST(RunSplit, NoRefusedCallMakesAFailureLookLikeSuccessOrLosesAFile) {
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

namespace {

// The same document given twice, and two names for one folder: the later
// is refused, the first split.
TEST(RunSplit, RefusesADocumentWhoseFolderAnEarlierOneOfTheCallHas) {
  Library library;
  const std::string again = kWindowsPaths ? join_path("/BOOKS", "B.DJVU") : library.book;
  library.files.add_file(again, fake_document(3));

  const SplitRunResult result = library.split({library.book, again});

  EXPECT_EQ(result.status, kCallRefused);
  EXPECT_NE(library.processes.printed.find(library.book + ": saved 3 pages"), std::string::npos);
  EXPECT_NE(library.processes.printed_as_error.find(again + " would go to " + default_pages_folder(again) +
                                                    ", as " + library.book + " does in this call"),
            std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_NE(library.processes.printed_as_error.find("1 of 2 documents split, 1 refused"), std::string::npos);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(check_saved_page(library.files.entries[page_in(library.pages_folder, page)].contents),
              SavedPage::kWhole);
  }
}

// The wait has a time limit only where a running count is drawn, and never
// more processes run than it can wait for at once.
TEST(RunSplit, WaitsWithoutATimeLimitAndForNoMoreProcessesThanItCanWaitFor) {
  for (const bool console : {false, true}) {
    Library library;
    library.processes.console = console;
    library.processes.processors = 16;
    library.processes.most_waited_for = 3;
    Strings documents;
    for (const char* name : {"a.djvu", "c.djvu", "d.djvu", "e.djvu", "f.djvu"}) {
      documents.push_back(join_path("/books", name));
      library.files.add_file(documents.back(), fake_document(2));
    }

    EXPECT_EQ(library.split(documents).status, kEveryDocumentSplit);

    EXPECT_EQ(library.processes.most_running_at_once, 3U);
    ASSERT_FALSE(library.processes.timeouts.empty());
    for (const auto& timeout : library.processes.timeouts) EXPECT_EQ(timeout.has_value(), console);
  }
}

}  // namespace
