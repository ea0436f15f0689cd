// RunFolder, through runs of the split against the fakes of
// fake_split_host.*: what a run claims, takes over and removes, in DIR and in
// work folders, and what it leaves to the user.

#include "split/run_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "djvu/saved_page_check.h"
#include "platform/paths.h"
#include "split/fake_library.h"
#include "split/split_test_support.h"
#include "tool/expected_script.h"

namespace {

TEST(RunFolder, EmptiesAGivenEmptyFolderAgainAndRemovesTheFoldersItMade) {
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

// Whatever another process renames, replaces or swaps on the run's path
// while djvused works, a run that then fails removes only what it made:
// its folders through the folders above them, held since, and only while
// their names still lead to them; nothing where its marker or its output
// is no longer its own, as where another run whose locks this one cannot
// see (two mounts of one share) took the folder over.
TEST(RunFolder, RemovesOnlyTheFoldersAndFilesItMadeWhateverIsSwappedOnItsPath) {
  const std::string made = join_path("/books", "new");
  const std::string dir = join_path(made, "b-pages");
  const std::string output = join_path(dir, "output");
  const std::string marker = join_path(dir, ".djvu-split-document-run");
  const std::string moved = join_path("/books", "moved");
  const struct {
    const char* what;
    std::function<void(FakeFileSystem&)> swap;
    std::function<void(FakeFileSystem&)> check;
  } cases[] = {
      {"a folder it made, renamed, and one of the user's made under its name",
       [&](FakeFileSystem& files) {
         files.move_folder(made, moved);
         files.add_folder(made);
       },
       [&](FakeFileSystem& files) {
         EXPECT_EQ(files.below(made), Strings{made});
         EXPECT_EQ(files.below(moved), Strings{moved});
       }},
      {"its marker replaced by another run's",
       [&](FakeFileSystem& files) {
         files.entries[marker] = {false, marker_of("nas", "99"), "", false};
       },
       [&](FakeFileSystem& files) {
         EXPECT_EQ(files.entries[marker].contents, marker_of("nas", "99"));
         EXPECT_TRUE(files.has(output));
       }},
      {"its output replaced by another run's, with a page in it",
       [&](FakeFileSystem& files) {
         files.move_folder(output, join_path("/books", "away"));
         files.add_file(page_in(dir, 1), "another run's");
       },
       [&](FakeFileSystem& files) { EXPECT_EQ(files.entries[page_in(dir, 1)].contents, "another run's"); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    library.processes.run_djvused = [&](const FakeProcesses::Started&) {
      test.swap(library.files);
      return FakeProcesses::Ran{10, "", "  *** Error"};
    };

    EXPECT_EQ(library.split({library.book}, dir).status, kSomeDocumentFailed);

    test.check(library.files);
    library.expect_untouched();
    EXPECT_EQ(library.files.holds(), 0U);
    EXPECT_EQ(library.files.open_folders(), 0U);
  }
}

// output, and DIR where the run makes it, are the user's alone while djvused
// works in them, and get the usual access once the split is finished; the
// parents it makes are as any new folder from the start.
TEST(RunFolder, KeepsWhatItMakesToTheUserWhileItWorks) {
  Library library;
  const std::string dir = join_path(join_path("/books", "new"), "b-pages");
  std::set<std::string> private_while_working;
  library.processes.run_djvused = [&](const FakeProcesses::Started& process) {
    private_while_working = library.files.private_folders;
    return library.processes.default_djvused(process);
  };

  EXPECT_EQ(library.split({library.book}, dir).status, kEveryDocumentSplit);

  EXPECT_EQ(private_while_working, (std::set<std::string>{join_path(dir, "output")}));
  EXPECT_TRUE(library.files.private_folders.empty());
}

// A finished split is the user's: the folders the run held to make it, and
// to remove it again where it failed, are let go as it ends, so that a
// call over a whole library holds no more open for its last document than
// for its first.
TEST(RunFolder, LetsGoOfWhatItHeldForEachFinishedSplit) {
  Library library;
  Strings books;
  for (int book = 1; book <= 5; ++book) {
    std::string name = "b";
    name += std::to_string(book);
    name += ".djvu";
    books.push_back(join_path(join_path("/books", "shelf"), name));
    library.files.add_file(books.back(), fake_document(3));
  }
  std::vector<std::size_t> held_while_working;
  library.processes.run_djvused = [&](const FakeProcesses::Started& process) {
    held_while_working.push_back(library.files.open_folders());
    return library.processes.default_djvused(process);
  };

  EXPECT_EQ(library.split(books, std::nullopt, 1).status, kEveryDocumentSplit);

  ASSERT_EQ(held_while_working.size(), books.size());
  for (const std::size_t held : held_while_working) EXPECT_EQ(held, held_while_working.front());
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
TEST(RunFolder, TakesOverWhatARunKilledOutrightLeftAndNothingElse) {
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
      {"a marker that cannot be opened, as an immutable one",
       [&](Library& l) {
         l.files.refuse = [](const std::string& call) { return call.rfind("hold_file", 0) == 0; };
       },
       false,
       "cannot take over what a stopped run left in " + dir + ": cannot open " + marker +
           ": Input/output error"},
      {"a marker that the system gives no lock on",
       [&](Library& l) {
         l.files.refuse = [](const std::string& call) { return call.rfind("lock ", 0) == 0; };
       },
       false,
       "cannot take over what a stopped run left in " + dir + ": cannot lock " + marker +
           ": Input/output error"},
      {"a script cut short as it was written",
       [&](Library& l) { l.files.add_file(join_path(dir, "script.txt"), "select 1\r\n"); }, true,
       "removed what an interrupted run left in " + dir},
      {"an empty script", [&](Library& l) { l.files.add_file(join_path(dir, "script.txt"), ""); }, true,
       "removed what an interrupted run left in " + dir},
      {"a script that was being written under its own name",
       [&](Library& l) { l.files.add_file(join_path(dir, ".djvu-split-document-script"), "select"); }, true,
       "removed what an interrupted run left in " + dir},
      {"a whole script, whose page is not what the document gives",
       [&](Library& l) { l.files.add_file(join_path(dir, "script.txt"), expected_script(1)); }, false,
       dir + " holds a"},
      {"a file of the user's under the name of the document's alias",
       [&](Library& l) { l.files.add_file(join_path(dir, "document.djvu"), fake_document(3)); }, false,
       join_path(dir, "document.djvu") + ", which is not what a run makes there"},
      {"a file of the user's under that name in output",
       [&](Library& l) {
         l.files.add_file(join_path(join_path(dir, "output"), "document.djvu"), "the user's");
       },
       false, join_path(dir, "output") + ", which is not what a run makes there"},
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
       false, "holds a run's marker, but not as a plain file of its own; check " + marker},
  };
  for (const LeftoverCase& test : cases) {
    SCOPED_TRACE(test.what);
    Library library;
    library.files.add_file(marker, marker_of("this-machine", "77"));
    library.files.add_link(join_path(dir, "document.djvu"), library.book);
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
TEST(RunFolder, KeepsItsMarkerWithWhatCannotBeRemovedAndTakesItOverOnceFree) {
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
TEST(RunFolder, WorksInTheFolderADirGivenAsALinkLeadsTo) {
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
TEST(RunFolder, NeverTakesOverAFinishedSplitWhoseMarkerStayed) {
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

  // Once the scanner lets the marker go, the same command finds its
  // document split, each page whole, and removes the marker.
  library.files.entries[marker].locked = false;
  library.processes.printed.clear();
  EXPECT_EQ(library.split({library.book}).status, kEveryDocumentSplit);
  EXPECT_NE(library.processes.printed.find("already split: 3 pages in " +
                                           join_path(library.pages_folder, "output") +
                                           "; the marker of the run that split it"),
            std::string::npos)
      << library.processes.printed << library.processes.printed_as_error;
  expect_finished_split(library);
}

// What a finished split holds is checked before its marker goes: a script
// that is not a run's for the pages there, a page missing or cut short, or a
// file of the user's leaves the marker in, and nothing is changed.
TEST(RunFolder, RemovesAStoppedRunsMarkerFromAFinishedSplitOnlyWhereTheSplitIsARunsWhole) {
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
      {"a page cut short, as a power cut leaves one never flushed",
       [&](Library& l) { l.files.entries[page_in(dir, 2)].contents.resize(20); }},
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

    const std::string& said = library.processes.printed_as_error;
    EXPECT_TRUE(said.find(dir + " holds a finished split whose marker stayed") != std::string::npos ||
                said.find(dir + " holds a split of another version of") != std::string::npos)
        << said;
    EXPECT_EQ(library.files.entries.size(), before.size());
    for (const auto& [path, entry] : before)
      EXPECT_EQ(library.files.entries[path].contents, entry.contents) << path;
  }
}

// As djvused.exe in a folder whose path the ANSI code page cannot hold.
TEST(RunFolder, LetsDjvusedWorkInAPlainFolderWhereItCannotWorkInDir) {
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

}  // namespace
