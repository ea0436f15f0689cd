#ifndef DJVU_SPLIT_SCRIPT_TESTS_FAKE_LIBRARY_H_
#define DJVU_SPLIT_SCRIPT_TESTS_FAKE_LIBRARY_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "djvu/saved_page_check.h"
#include "platform/fake_split_host.h"
#include "platform/paths.h"
#include "split/run_marker.h"
#include "split/split_run.h"
#include "tool/expected_script.h"

using Strings = std::vector<std::string>;

inline std::string page_in(const std::string& folder, int page) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d.djvu", page);
  return join_path(join_path(folder, "output"), name);
}

inline SplitRequest split_of(Strings documents, std::optional<std::string> folder = std::nullopt,
                             int jobs = 0) {
  SplitRequest request;
  request.kind = SplitRequest::Kind::kSplit;
  request.documents = std::move(documents);
  request.folder = std::move(folder);
  request.jobs = jobs;
  return request;
}

// A marker as a run of another identity writes it.
inline std::string marker_of(std::string host, std::string process) {
  return marker_text(RunIdentity{std::move(host), std::move(process)});
}

// A library: /books/b.djvu of 3 pages, and /books/other.txt, which is not
// the program's and must survive whatever happens.
struct Library {
  FakeFileSystem files;
  FakeProcesses processes{files};
  const std::string book = join_path("/books", "b.djvu");
  const std::string pages_folder = join_path("/books", "b-pages");

  // What the book holds: a stand-in that djvused splits, unless set.
  std::string book_contents = fake_document(3);

  Library() {
    files.add_file(book, book_contents);
    files.add_file(join_path("/books", "other.txt"), "mine");
  }

  // The pages each split saves: all where none.
  std::optional<PageSelection> pages;
  bool quiet = false;
  bool dry_run = false;
  bool json = false;
  PageNaming naming = PageNaming::kNumber;
  bool djvused_only = false;
  std::optional<std::string> output_folder;  // -o

  SplitRunResult split(Strings documents, std::optional<std::string> folder = std::nullopt, int jobs = 0) {
    SplitRequest request = split_of(std::move(documents), std::move(folder), jobs);
    request.pages = pages;
    request.quiet = quiet;
    request.dry_run = dry_run;
    request.json = json;
    request.naming = naming;
    request.djvused_only = djvused_only;
    request.output_folder = output_folder;
    return run_split(request, files, processes, processes, processes);
  }

  // The document and the file beside it are as they were.
  void expect_untouched() {
    EXPECT_EQ(files.entries[book].contents, book_contents);
    EXPECT_EQ(files.entries[join_path("/books", "other.txt")].contents, "mine");
  }
};

// DIR holds a finished split of the book and nothing else: every page whole,
// and the tool's script.
inline void expect_finished_split(Library& library) {
  const std::string& dir = library.pages_folder;
  Strings expected = {dir,
                      join_path(dir, "output"),
                      page_in(dir, 1),
                      page_in(dir, 2),
                      page_in(dir, 3),
                      join_path(dir, "script.txt")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(library.files.below(dir), expected);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(check_saved_page(library.files.entries[page_in(dir, page)].contents), SavedPage::kWhole);
  }
  EXPECT_EQ(library.files.entries[join_path(dir, "script.txt")].contents, expected_script(3));
}

#endif  // DJVU_SPLIT_SCRIPT_TESTS_FAKE_LIBRARY_H_
