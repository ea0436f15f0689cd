// run_split, the scheduler over the documents of a call, against the fakes
// of fake_split_host.*: documents side by side, reading ahead, the status of
// several, interruption, one folder named twice, and the wait.

#include "split/split_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "djvu/saved_page_check.h"
#include "platform/paths.h"
#include "split/fake_library.h"

namespace {

TEST(RunSplit, SplitsALibrarySideBySideAndKeepsWhatSucceeded) {
  Library library;
  Strings documents;
  for (const char* name : {"a.djvu", "b.djvu", "c.djvu", "d.djvu", "e.djvu"}) {
    documents.push_back(join_path("/books", name));
    library.files.add_file(documents.back(), fake_document(2));
  }
  library.files.entries[join_path("/books", "c.djvu")].contents = fake_damaged_document();

  const SplitRunResult result = library.split(documents, std::nullopt, 2);

  EXPECT_EQ(result.status, kSomeDocumentFailed);
  EXPECT_EQ(library.processes.most_running_at_once, 2U);
  for (const char* name : {"a", "b", "d", "e"}) {
    EXPECT_TRUE(library.files.has(page_in(join_path("/books", std::string(name) + "-pages"), 2))) << name;
  }
  EXPECT_FALSE(library.files.has(join_path("/books", "c-pages")));
  EXPECT_NE(library.processes.printed_as_error.find("4 of 5 documents split, 1 failed"), std::string::npos);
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
      if (fate == "failed") library.files.add_file(documents.back(), fake_damaged_document());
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
  EXPECT_NE(library.processes.printed_as_error.find("0 of 2 documents split, 1 interrupted, 1 not begun"),
            std::string::npos);
  library.expect_untouched();
}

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

// -o puts each document's NAME-pages in its folder, which is made with its
// parents, and nothing beside the documents; two documents of one name from
// different folders would share one there, and the later is refused.
TEST(RunSplit, PutsEachDocumentsFolderInTheOutputFolderAndRefusesASecondOfTheSameName) {
  Library library;
  const std::string same_name = join_path("/more", "b.djvu");
  const std::string other = join_path("/more", "c.djvu");
  library.files.add_file(same_name, fake_document(2));
  library.files.add_file(other, fake_document(2));
  const std::string output = join_path(join_path("/pages", "of"), "books");
  library.output_folder = output;

  const SplitRunResult result = library.split({library.book, same_name, other});

  EXPECT_EQ(result.status, kCallRefused);
  const std::string b_pages = join_path(output, "b-pages");
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(check_saved_page(library.files.entries[page_in(b_pages, page)].contents), SavedPage::kWhole);
  }
  EXPECT_TRUE(library.files.has(page_in(join_path(output, "c-pages"), 2)));
  for (const std::string& beside :
       {library.pages_folder, join_path("/more", "b-pages"), join_path("/more", "c-pages")})
    EXPECT_FALSE(library.files.has(beside)) << beside;
  EXPECT_NE(library.processes.printed_as_error.find(same_name + " would go to " + b_pages + ", as " +
                                                    library.book + " does in this call"),
            std::string::npos)
      << library.processes.printed_as_error;
  EXPECT_NE(library.processes.printed_as_error.find("2 of 3 documents split, 1 refused"), std::string::npos);
  library.expect_untouched();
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
