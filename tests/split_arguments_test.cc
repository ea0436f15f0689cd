/*
 * Checks parse_split_arguments with a fixed set of existing names standing in for the file system.
 * One table covers calls that split, comparing the documents, the folder and the job count; the
 * other covers help and refusals, comparing only the start of the refusal. Whether a name exists
 * decides the folder: with two names, a second that no file has becomes the folder, while three
 * names are all documents.
 */
#include "split_arguments.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Kind = SplitRequest::Kind;

// The files that exist in these cases; every other name is free for a folder.
const std::set<std::string> kFiles = {"book.djvu", "atlas.djvu", "-draft.djvu", "/?"};

// Windows conventions are off unless a case asks, so /? names a document here but asks for help
// where they are on.
SplitRequest parse(const Strings& arguments, bool windows_conventions = false) {
  return parse_split_arguments(arguments, windows_conventions,
                               [](const std::string& name) { return kFiles.count(name) != 0; });
}

TEST(ParseSplitArguments, TellsOneDocumentAndItsFolderFromSeveralDocuments) {
  const struct {
    Strings arguments;
    Strings documents;
    std::optional<std::string> folder;
    // 0 where no -j is given; the number may follow as its own argument or joined, as in -j64.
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
      {{"--", "-h", "-j", "book.djvu"}, {"-h", "-j", "book.djvu"}, std::nullopt, 0},
      {{"--", "-", "pages"}, {"-"}, "pages", 0},
      {{"/?"}, {"/?"}, std::nullopt, 0},
      // clang-format on
  };
  for (const auto& test : cases) {
    const SplitRequest request = parse(test.arguments);
    // ASSERT ends the test at the first call that does not split, showing its refusal.
    ASSERT_EQ(request.kind, Kind::kSplit) << test.arguments[0] << ": " << request.refusal;
    EXPECT_EQ(request.documents, test.documents) << test.arguments[0];
    EXPECT_EQ(request.folder, test.folder) << test.arguments[0];
    EXPECT_EQ(request.jobs, test.jobs) << test.arguments[0];
  }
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
  };
  for (const auto& test : cases) {
    const SplitRequest request = parse(test.arguments, test.windows_conventions);
    // The empty call has no first argument to label it.
    const std::string call = test.arguments.empty() ? "(nothing)" : test.arguments[0];
    EXPECT_EQ(request.kind, test.kind) << call;
    // A prefix match: an empty expected reason, as for help, matches any text.
    EXPECT_EQ(request.refusal.substr(0, test.refusal.size()), test.refusal) << call;
    // A refusal names no documents, even where one was given, as in -x book.djvu.
    if (test.kind == Kind::kRefused) {
      EXPECT_TRUE(request.documents.empty()) << call;
    }
  }
}

}  // namespace
