#include "split/document_patterns.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake_split_host.h"

namespace {

using Strings = std::vector<std::string>;
using Kind = SplitRequest::Kind;

// The files that exist in these cases, the matches among them: every other
// name is free for a folder. "a*.djvu" is a file of that very name, as
// POSIX allows; "title" and "1-3" would turn an option's value right if it
// were expanded.
const std::set<std::string> kFiles = {"book.djvu",     "atlas.djvu",    "a.djvu",  "Б.djvu",  "one.djvu",
                                      "books\\a.djvu", "books\\b.djvu", "b1.djvu", "b2.djvu", "-a.djvu",
                                      "a*.djvu",       "a1.djvu",       "title",   "1-3"};

bool is_file(const std::string& name) { return kFiles.count(name) != 0; }

// What Windows would find for each pattern here, in its order.
FakeNamePatterns windows_patterns() {
  FakeNamePatterns patterns;
  patterns.matches = {
      {"*.djvu", {"a.djvu", "Б.djvu"}},
      {"books\\*.djvu", {"books\\a.djvu", "books\\b.djvu"}},
      {"one*.djvu", {"one.djvu"}},
      {"b?.djvu", {"b1.djvu", "b2.djvu"}},
      {"-*.djvu", {"-a.djvu"}},
      {"a*.djvu", {"a1.djvu"}},
      {"t*", {"title"}},
      {"1*", {"1-3"}},
      {"/?", {"a.djvu"}},
      {"*.none", {}},
      {"new*", {}},
      {"-x*", {}},
  };
  patterns.unreadable = {{"locked\\*.djvu", "Access is denied"}};
  return patterns;
}

TEST(ParseSplitArgumentsWithPatterns, ExpandsEachDocumentGivenAsAPatternAndNothingElse) {
  const struct {
    Strings arguments;
    Strings documents;
    std::optional<std::string> folder;
  } cases[] = {
      // clang-format off
      {{"*.djvu"}, {"a.djvu", "Б.djvu"}, std::nullopt},
      {{"-j", "2", "-p", "1-3", "*.djvu"}, {"a.djvu", "Б.djvu"}, std::nullopt},
      {{"--names", "title", "books\\*.djvu"}, {"books\\a.djvu", "books\\b.djvu"}, std::nullopt},
      {{"book.djvu", "b?.djvu", "atlas.djvu"}, {"book.djvu", "b1.djvu", "b2.djvu", "atlas.djvu"}, std::nullopt},
      // DOC DIR where the pattern matches one file; several documents, DIR
      // among them, where it matches more, as a shell would have it.
      {{"one*.djvu", "pages"}, {"one.djvu"}, "pages"},
      {{"*.djvu", "pages"}, {"a.djvu", "Б.djvu", "pages"}, std::nullopt},
      // A pattern as the second name is a document, never DIR.
      {{"book.djvu", "b?.djvu"}, {"book.djvu", "b1.djvu", "b2.djvu"}, std::nullopt},
      // Beginning with "-": a document after "--", and before it where it
      // matches a file, as that file would be.
      {{"--", "-*.djvu"}, {"-a.djvu"}, std::nullopt},
      {{"-*.djvu", "-q"}, {"-a.djvu"}, std::nullopt},
      // After "--", the second of two names that begins with "-" is DIR
      // where it matches no file, as it would be.
      {{"--", "book.djvu", "-x*"}, {"book.djvu"}, "-x*"},
      // A file whose name holds *.
      {{"a*.djvu"}, {"a*.djvu"}, std::nullopt},
      // clang-format on
  };
  for (const auto& test : cases) {
    FakeNamePatterns patterns = windows_patterns();
    const SplitRequest request = parse_split_arguments_with_patterns(test.arguments, true, is_file, patterns);
    const std::string call = ::testing::PrintToString(test.arguments);
    ASSERT_EQ(request.kind, Kind::kSplit) << call << ": " << request.refusal;
    EXPECT_EQ(request.documents, test.documents) << call;
    EXPECT_EQ(request.folder, test.folder) << call;
  }
}

// Options keep their values as typed, even where a value would match a file
// that makes it right.
TEST(ParseSplitArgumentsWithPatterns, KeepsOptionValuesAndHelpAsTyped) {
  FakeNamePatterns patterns = windows_patterns();
  SplitRequest request =
      parse_split_arguments_with_patterns({"-j", "2", "-p", "1*", "book.djvu"}, true, is_file, patterns);
  EXPECT_EQ(request.kind, Kind::kRefused);
  EXPECT_NE(request.refusal.find("in the page list 1* "), std::string::npos) << request.refusal;
  request = parse_split_arguments_with_patterns({"--names", "t*", "book.djvu"}, true, is_file, patterns);
  EXPECT_EQ(request.kind, Kind::kRefused);
  EXPECT_EQ(request.refusal, "--names takes title, number-title or number, not t*");
  request = parse_split_arguments_with_patterns({"/?"}, true, is_file, patterns);
  EXPECT_EQ(request.kind, Kind::kHelp);
  request = parse_split_arguments_with_patterns({"*.none", "-h"}, true, is_file, patterns);
  EXPECT_EQ(request.kind, Kind::kHelp);
}

TEST(ParseSplitArgumentsWithPatterns, RefusesAPatternThatMatchesNothingOrCannotBeRead) {
  const struct {
    Strings arguments;
    std::string refusal;
  } cases[] = {
      {{"*.none"}, "no document matches *.none"},
      {{"book.djvu", "*.none", "atlas.djvu"}, "no document matches *.none"},
      {{"-j", "2", "*.djvu", "*.none"}, "no document matches *.none"},
      {{"book.djvu", "new*"}, "no document matches new*"},
      {{"--", "new*", "pages"}, "no document matches new*"},
      {{"locked\\*.djvu"}, "cannot reach locked\\*.djvu: Access is denied"},
      // Before "--", a name that begins with "-" and matches nothing is
      // an option the parser refuses.
      {{"-x*", "book.djvu"}, "no such option: -x*"},
  };
  for (const auto& test : cases) {
    FakeNamePatterns patterns = windows_patterns();
    const SplitRequest request = parse_split_arguments_with_patterns(test.arguments, true, is_file, patterns);
    const std::string call = ::testing::PrintToString(test.arguments);
    EXPECT_EQ(request.kind, Kind::kRefused) << call;
    EXPECT_EQ(request.refusal.substr(0, test.refusal.size()), test.refusal) << call;
    EXPECT_TRUE(request.documents.empty()) << call;
  }
}

TEST(ParseSplitArgumentsWithPatterns, AsksOnlyAboutNamesWithPatternsThatNameNoFile) {
  FakeNamePatterns patterns = windows_patterns();
  parse_split_arguments_with_patterns({"-j", "2", "a*.djvu", "book.djvu", "books\\*.djvu", "*\\book.djvu"},
                                      true, is_file, patterns);
  EXPECT_EQ(patterns.asked, Strings{"books\\*.djvu"});
}

// Where every name stands for itself, as on POSIX, whose shell has expanded
// what it could, the call reads exactly as parse_split_arguments reads it.
TEST(ParseSplitArgumentsWithPatterns, ReadsAsTheParserAloneWhereNamesStandForThemselves) {
  for (const Strings& arguments :
       {Strings{"*.djvu"}, Strings{"book.djvu", "new*"}, Strings{"*.djvu", "pages"},
        Strings{"-x*", "book.djvu"}, Strings{"--", "-*.djvu", "pages"}, Strings{"-p", "1*", "book.djvu"},
        Strings{"a?.djvu", "b?.djvu", "pages"}}) {
    FakeNamePatterns patterns;
    const SplitRequest expected = parse_split_arguments(arguments, false, is_file);
    const SplitRequest request = parse_split_arguments_with_patterns(arguments, false, is_file, patterns);
    const std::string call = ::testing::PrintToString(arguments);
    EXPECT_EQ(request.kind, expected.kind) << call;
    EXPECT_EQ(request.documents, expected.documents) << call;
    EXPECT_EQ(request.folder, expected.folder) << call;
    EXPECT_EQ(request.refusal, expected.refusal) << call;
  }
}

}  // namespace
