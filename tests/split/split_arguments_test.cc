/*
 * Tests for parse_split_arguments, which turns a command line into a SplitRequest of kind kSplit,
 * kHelp, kVersion or kRefused, with a refusal text. The parser is given a predicate that says
 * whether a name is an existing file, and the parse helper answers it from kFiles. The tables show
 * that with exactly two names, the second is DIR unless it exists or is named as a document, while
 * three or more names are all documents. Each test walks a table of argument lists through parse
 * and compares the fields it cares about.
 */
#include "split/split_arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Kind = SplitRequest::Kind;

// The files that exist in these cases; every other name is free for a folder.
const std::set<std::string> kFiles = {"book.djvu", "atlas.djvu", "-draft.djvu", "-preface.djvu",
                                      "-j2.djvu",  "/?",         "-qn.djvu",    "-o.djvu"};

// Every page of a document of nine, which a call chooses unless -p says.
const std::vector<std::int32_t> kAllNine = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// windows_conventions defaults to false, so "/?" counts as help only in the case that sets it;
// elsewhere it is an existing file taken as a document. The kFiles lookup is exact, so
// "Missing.DJV" is not a file here.
SplitRequest parse(const Strings& arguments, bool windows_conventions = false) {
  return parse_split_arguments(arguments, windows_conventions,
                               [](const std::string& name) { return kFiles.count(name) != 0; });
}

// A jobs value of 0 stands for no -j given. After "--", names such as "-h", "-j" and "-" are
// documents, and "-" followed by a non-document still leaves room for DIR. Each dash-led name here
// is in kFiles and is taken as a document, not as an option, so "-j2.djvu" sets no jobs.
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
  // The kind is asserted first so that a refused case prints its refusal text instead of failing
  // on every field after it.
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
  // A worked example: on seven pages, "2,5-" gives 2, 5, 6 and 7, because the open range 5- runs
  // to the last page. Each spelling must also leave DIR as "pages".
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
  // Without -p the request holds no page list, which the later table reads as every page.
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
  // Both flags are off unless they are given.
  EXPECT_FALSE(parse({"book.djvu"}).quiet);
  EXPECT_FALSE(parse({"book.djvu"}).dry_run);
}

// The name form, which never counts as a document or DIR either.
TEST(ParseSplitArguments, TakesHowPagesAreNamedInBothSpellings) {
  // Repeating --names with the same value is accepted, as the third case shows, while two
  // different values are refused in the refusal table. number is the naming used when none is
  // given.
  const struct {
    Strings arguments;
    PageNaming naming;
  } cases[] = {
      {{"--names=title", "book.djvu", "pages"}, PageNaming::kTitle},
      {{"book.djvu", "--names", "title", "pages"}, PageNaming::kTitle},
      {{"--names=title", "--names", "title", "book.djvu", "pages"}, PageNaming::kTitle},
      {{"--names=number-title", "book.djvu", "pages"}, PageNaming::kNumberThenTitle},
      {{"book.djvu", "--names", "number-title", "pages"}, PageNaming::kNumberThenTitle},
      {{"--names=number", "book.djvu", "pages"}, PageNaming::kNumber},
      {{"book.djvu", "pages"}, PageNaming::kNumber},
  };
  for (const auto& test : cases) {
    const SplitRequest request = parse(test.arguments);
    ASSERT_EQ(request.kind, Kind::kSplit) << test.arguments[0] << ": " << request.refusal;
    EXPECT_EQ(request.naming, test.naming) << test.arguments[0];
    EXPECT_EQ(request.documents, Strings{"book.djvu"});
    EXPECT_EQ(request.folder, "pages");
  }
}

// Short options together, options given again, -o, and a second name that
// is a document by its name alone.
TEST(ParseSplitArguments, TakesShortOptionsTogetherOptionsGivenAgainAndTheOutputFolder) {
  // Each field defaults to what a plain "book.djvu" call gives, so a case states only the fields
  // it changes.
  struct Expected {
    Strings documents = {"book.djvu"};
    std::optional<std::string> folder = std::nullopt;
    std::optional<std::string> output_folder = std::nullopt;
    int jobs = 0;
    bool quiet = false;
    bool dry_run = false;
    std::vector<std::int32_t> pages_of_nine = kAllNine;
  };
  // Worked examples: "-p5 -p 2-3 --pages=9,2" merges into 2, 3, 5, 9, sorted and with the repeated
  // 2 kept once. "-j2 -qj 02" is not refused as given twice, because 02 is the same number.
  // "--output -q" takes "-q" as the folder. With -o set, "missing.djvu" as a second name is a
  // document, not DIR.
  const struct {
    Strings arguments;
    Expected expected;
  } cases[] = {
      // clang-format off
      {{"-qn", "book.djvu"}, {.quiet = true, .dry_run = true}},
      {{"-nq", "book.djvu", "pages"}, {.folder = "pages", .quiet = true, .dry_run = true}},
      {{"-qj2", "book.djvu", "atlas.djvu"}, {.documents = {"book.djvu", "atlas.djvu"}, .jobs = 2, .quiet = true}},
      {{"-qj", "2", "book.djvu"}, {.jobs = 2, .quiet = true}},
      {{"-j2", "-qj", "02", "book.djvu"}, {.jobs = 2, .quiet = true}},
      {{"-qp5", "book.djvu"}, {.quiet = true, .pages_of_nine = {5}}},
      {{"-nqp", "5-6", "book.djvu"}, {.quiet = true, .dry_run = true, .pages_of_nine = {5, 6}}},
      {{"-p5", "-p", "2-3", "book.djvu", "--pages=9,2"}, {.pages_of_nine = {2, 3, 5, 9}}},
      {{"-p7-", "--pages", "1", "book.djvu"}, {.pages_of_nine = {1, 7, 8, 9}}},
      {{"-o", "out", "book.djvu", "atlas.djvu"}, {.documents = {"book.djvu", "atlas.djvu"}, .output_folder = "out"}},
      {{"-oout", "book.djvu"}, {.output_folder = "out"}},
      {{"-qoout", "book.djvu"}, {.output_folder = "out", .quiet = true}},
      {{"book.djvu", "--output=out"}, {.output_folder = "out"}},
      {{"--output", "out", "-o", "out", "book.djvu"}, {.output_folder = "out"}},
      {{"-o", "out", "book.djvu", "missing.djvu"}, {.documents = {"book.djvu", "missing.djvu"}, .output_folder = "out"}},
      {{"--output", "-q", "book.djvu"}, {.output_folder = "-q"}},
      {{"book.djvu", "missing.djvu"}, {.documents = {"book.djvu", "missing.djvu"}}},
      {{"book.djvu", "Missing.DJV"}, {.documents = {"book.djvu", "Missing.DJV"}}},
      {{"book.djvu", "pages.djvu/"}, {.folder = "pages.djvu/"}},
      {{"-qn.djvu", "-o.djvu"}, {.documents = {"-qn.djvu", "-o.djvu"}}},
      // clang-format on
  };
  // The joined call string labels each failure. EXPECT with continue, instead of ASSERT, lets the
  // remaining cases run after one is refused.
  for (const auto& test : cases) {
    std::string call;
    for (const std::string& argument : test.arguments) call += argument + " ";
    SCOPED_TRACE(call);
    const SplitRequest request = parse(test.arguments);
    EXPECT_EQ(request.kind, Kind::kSplit) << request.refusal;
    if (request.kind != Kind::kSplit) continue;
    EXPECT_EQ(request.documents, test.expected.documents);
    EXPECT_EQ(request.folder, test.expected.folder);
    EXPECT_EQ(request.output_folder, test.expected.output_folder);
    EXPECT_EQ(request.jobs, test.expected.jobs);
    EXPECT_EQ(request.quiet, test.expected.quiet);
    EXPECT_EQ(request.dry_run, test.expected.dry_run);
    // A request with no page list is compared as kAllNine, which matches the default in Expected.
    EXPECT_EQ(request.pages ? request.pages->pages_of(9) : kAllNine, test.expected.pages_of_nine);
  }
}

// Notable cases: --version wins even when an unknown option follows it, and "-qh" gives help. -j
// accepts only 1 to 64, so 0, 65, "two" and "2q" are refused. -o or --output cannot go with a DOC
// DIR call, because the non-document second name would have to be DIR.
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
      {{"book.djvu", "--names"}, false, Kind::kRefused, "--names needs title, number-title or number"},
      {{"--names=Title", "book.djvu"},
       false,
       Kind::kRefused,
       "--names takes title, number-title or number, not Title"},
      {{"--names", "", "book.djvu"},
       false,
       Kind::kRefused,
       "--names takes title, number-title or number, not "},
      {{"--names=title-number", "book.djvu"},
       false,
       Kind::kRefused,
       "--names takes title, number-title or number, not title-number"},
      {{"--version"}, false, Kind::kVersion, ""},
      {{"book.djvu", "--version", "-x"}, false, Kind::kVersion, ""},
      {{"-qh"}, false, Kind::kHelp, ""},
      {{"-qx", "book.djvu"}, false, Kind::kRefused, "no such option: -qx"},
      {{"book.djvu", "-qj"}, false, Kind::kRefused, "-j needs a number of documents"},
      {{"-qj0", "book.djvu"}, false, Kind::kRefused, "-j takes a whole number from 1 to 64, not 0"},
      {{"-j2q", "book.djvu"}, false, Kind::kRefused, "-j takes a whole number from 1 to 64, not 2q"},
      {{"-j2", "-j", "3", "book.djvu"}, false, Kind::kRefused, "-j given twice: 2 and 3"},
      {{"--names=title", "--names", "number", "book.djvu"},
       false,
       Kind::kRefused,
       "--names given twice: title and number"},
      {{"-o", "a", "book.djvu", "--output=b"}, false, Kind::kRefused, "--output given twice: a and b"},
      {{"-oa", "-ob", "book.djvu"}, false, Kind::kRefused, "-o given twice: a and b"},
      {{"book.djvu", "-o"}, false, Kind::kRefused, "-o needs a folder"},
      {{"book.djvu", "--output"}, false, Kind::kRefused, "--output needs a folder"},
      {{"--output=", "book.djvu"}, false, Kind::kRefused, "--output needs a folder"},
      {{"-o", "out", "book.djvu", "pages"},
       false,
       Kind::kRefused,
       "-o cannot go with DOC DIR: pages is no document, so it would be DIR"},
      {{"book.djvu", "pages.djvu/", "--output=out"},
       false,
       Kind::kRefused,
       "--output cannot go with DOC DIR: pages.djvu/ is no document, so it would be DIR"},
  };
  for (const auto& test : cases) {
    const SplitRequest request = parse(test.arguments, test.windows_conventions);
    // An empty argument list is labelled "(nothing)" so that its failure message is not blank.
    std::string call = test.arguments.empty() ? "(nothing)" : "";
    for (const std::string& argument : test.arguments) call += argument + " ";
    EXPECT_EQ(request.kind, test.kind) << call;
    // Refusals are compared by prefix: substr keeps only as many characters as the expected text
    // has. An empty expected text, as for help and version, therefore checks nothing.
    EXPECT_EQ(request.refusal.substr(0, test.refusal.size()), test.refusal) << call;
    // A refused request must name no documents, so that nothing is split from a call that was
    // turned down.
    if (test.kind == Kind::kRefused) {
      EXPECT_TRUE(request.documents.empty()) << call;
    }
  }
}

}  // namespace
