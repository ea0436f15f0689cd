// write_pages, through runs of the split against the fakes of
// fake_split_host.*: the pages of the documents the program reads itself,
// written in the run's course or as work beside the others.

#include "split/page_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

#include "djvu/saved_page_check.h"
#include "platform/paths.h"
#include "split/fake_library.h"
#include "tool/expected_script.h"

namespace {

// Documents that the program reads itself go side by side too: with -j 2
// each has its pages written as work beside the others, into its held
// output folder, each page read back as it is written; work that fails
// fails its document alone, saying why, with nothing kept. With -j 1, or
// where the work cannot be started, the run writes them in its own course,
// and checks them the same way.
TEST(PageWriter, WritesTheDocumentsItReadsSideBySide) {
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

}  // namespace
