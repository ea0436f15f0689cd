#include "split/split_arguments.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Kind = SplitRequest::Kind;

// The files that exist in these cases; every other name is free for a folder.
const std::set<std::string> kFiles = {"book.djvu",     "atlas.djvu", "-draft.djvu",
                                      "-preface.djvu", "-j2.djvu",   "/?"};

SplitRequest parse(const Strings& arguments, bool windows_conventions = false) {
  return parse_split_arguments(arguments, windows_conventions,
                               [](const std::string& name) { return kFiles.count(name) != 0; });
}

TEST(ParseSplitArguments, TellsOneDocumentAndItsFolderFromSeveralDocuments) {
  const struct {
    Strings arguments;
    Strings documents;
    std::optional<std::string> folder;
    int jobs;
  } cases[] = {
      // clang-format off
      {{"book.djvu"}, {"book.djvu"}, std::nullopt, 0},
      {{"book.djvu", "pages"}, {"book.djvu"}, "pages", 0},
      {{"book.djvu", "atlas.djvu"}, {"book.djvu", "atlas.djvu"}, std::nullopt, 0},
      {{"book.djvu", "atlas.djvu", "pages"}, {"book.djvu", "atlas.djvu", "pages"}, std::nullopt, 0},
      {{"missing.djvu", "pages"}, {"missing.djvu"}, "pages", 0},
      {{"-j", "2", "book.djvu", "atlas.djvu"}, {"book.djvu", "atlas.djvu"}, std::nullopt, 2},
      {{"book.djvu", "-j64"}, {"book.djvu"}, std::nullopt, 64},
      {{"-draft.djvu"}, {"-draft.djvu"}, std::nullopt, 0},
      {{"-preface.djvu", "-j2.djvu"}, {"-preface.djvu", "-j2.djvu"}, std::nullopt, 0},
      {{"--", "-h", "-j", "book.djvu"}, {"-h", "-j", "book.djvu"}, std::nullopt, 0},
      {{"--", "-", "pages"}, {"-"}, "pages", 0},
      {{"/?"}, {"/?"}, std::nullopt, 0},
      // clang-format on
  };
  for (const auto& test : cases) {
    const SplitRequest request = parse(test.arguments);
    ASSERT_EQ(request.kind, Kind::kSplit) << test.arguments[0] << ": " << request.refusal;
    EXPECT_EQ(request.documents, test.documents) << test.arguments[0];
    EXPECT_EQ(request.folder, test.folder) << test.arguments[0];
    EXPECT_EQ(request.jobs, test.jobs) << test.arguments[0];
  }
}

// Every spelling of the page list, which never counts as a document or DIR.
TEST(ParseSplitArguments, TakesThePagesToSaveInEverySpelling) {
  for (const Strings& arguments :
       {Strings{"-p", "2,5-", "book.djvu", "pages"}, Strings{"-p2,5-", "book.djvu", "pages"},
        Strings{"book.djvu", "--pages=2,5-", "pages"}, Strings{"--pages", "2,5-", "book.djvu", "pages"}}) {
    const SplitRequest request = parse(arguments);
    ASSERT_EQ(request.kind, Kind::kSplit) << arguments[0] << ": " << request.refusal;
    EXPECT_EQ(request.documents, Strings{"book.djvu"});
    EXPECT_EQ(request.folder, "pages");
    ASSERT_TRUE(request.pages);
    EXPECT_EQ(request.pages->pages_of(7), (std::vector<std::int32_t>{2, 5, 6, 7}));
  }
  EXPECT_FALSE(parse({"book.djvu"}).pages);
}

TEST(ParseSplitArguments, TakesQuietAndDryRunInBothSpellings) {
  for (const Strings& arguments :
       {Strings{"-q", "-n", "book.djvu", "pages"}, Strings{"book.djvu", "--quiet", "--dry-run", "pages"}}) {
    const SplitRequest request = parse(arguments);
    ASSERT_EQ(request.kind, Kind::kSplit) << request.refusal;
    EXPECT_TRUE(request.quiet);
    EXPECT_TRUE(request.dry_run);
    EXPECT_EQ(request.folder, "pages");
  }
  EXPECT_FALSE(parse({"book.djvu"}).quiet);
  EXPECT_FALSE(parse({"book.djvu"}).dry_run);
}

// The name form, which never counts as a document or DIR either.
TEST(ParseSplitArguments, TakesHowPagesAreNamedInBothSpellings) {
  for (const Strings& arguments :
       {Strings{"--names=title", "book.djvu", "pages"}, Strings{"book.djvu", "--names", "title", "pages"},
        Strings{"--names=number", "--names", "title", "book.djvu", "pages"}}) {
    const SplitRequest request = parse(arguments);
    ASSERT_EQ(request.kind, Kind::kSplit) << request.refusal;
    EXPECT_TRUE(request.names_from_titles);
    EXPECT_EQ(request.documents, Strings{"book.djvu"});
    EXPECT_EQ(request.folder, "pages");
  }
  EXPECT_FALSE(parse({"--names=title", "--names=number", "book.djvu"}).names_from_titles);
  EXPECT_FALSE(parse({"book.djvu"}).names_from_titles);
}

TEST(ParseSplitArguments, GivesTheUsageOrRefusesWithAReason) {
  const struct {
    Strings arguments;
    bool windows_conventions;
    Kind kind;
    std::string refusal;
  } cases[] = {
      {{"--help"}, false, Kind::kHelp, ""},
      {{"book.djvu", "-h"}, false, Kind::kHelp, ""},
      {{"/?"}, true, Kind::kHelp, ""},
      {{}, false, Kind::kRefused, "no document named"},
      {{"--"}, false, Kind::kRefused, "no document named"},
      {{"-x", "book.djvu"}, false, Kind::kRefused, "no such option: -x"},
      {{"book.djvu", "-j"}, false, Kind::kRefused, "-j needs a number of documents"},
      {{"-j", "0", "book.djvu"}, false, Kind::kRefused, "-j takes a whole number from 1 to 64, not 0"},
      {{"-j65", "book.djvu"}, false, Kind::kRefused, "-j takes a whole number from 1 to 64, not 65"},
      {{"-j", "two", "book.djvu"}, false, Kind::kRefused, "-j takes a whole number from 1 to 64, not two"},
      {{"book.djvu", "-p"}, false, Kind::kRefused, "-p needs a list of pages"},
      {{"book.djvu", "--pages"}, false, Kind::kRefused, "--pages needs a list of pages"},
      {{"--pages=", "book.djvu"}, false, Kind::kRefused, "the page list is empty"},
      {{"-p", "0", "book.djvu"}, false, Kind::kRefused, "'0' in the page list 0 is no page number"},
      {{"book.djvu", "--names"}, false, Kind::kRefused, "--names needs title or number"},
      {{"--names=Title", "book.djvu"}, false, Kind::kRefused, "--names takes title or number, not Title"},
      {{"--names", "", "book.djvu"}, false, Kind::kRefused, "--names takes title or number, not "},
  };
  for (const auto& test : cases) {
    const SplitRequest request = parse(test.arguments, test.windows_conventions);
    const std::string call = test.arguments.empty() ? "(nothing)" : test.arguments[0];
    EXPECT_EQ(request.kind, test.kind) << call;
    EXPECT_EQ(request.refusal.substr(0, test.refusal.size()), test.refusal) << call;
    if (test.kind == Kind::kRefused) {
      EXPECT_TRUE(request.documents.empty()) << call;
    }
  }
}

}  // namespace
