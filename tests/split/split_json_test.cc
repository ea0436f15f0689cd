#include "split/split_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/paths.h"

namespace {

// Names in any script, and bytes that are no UTF-8 (a Latin-1 name on
// Linux), come out as one valid JSON object on one line.
TEST(SplitJson, TellsADocumentOnOneValidLineWhateverItsNames) {
  const std::string folder = join_path("/books", "\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0-pages");  // Книга
  const std::string output = join_path(folder, "output");
  const DocumentResult result{
      join_path("/books", "\xe9t\xe9 \"1869\".djvu"),  // été in Latin-1
      folder,
      "split",
      "",
      12,
      output,
      {{3, "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1.djvu", "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1"},
       {10000, "10000.djvu", ""}},
      "saved 2 of 12 pages\tin " + output};

  const std::string line = document_json(result);

  EXPECT_EQ(line.find('\n'), std::string::npos);
  ASSERT_TRUE(nlohmann::json::accept(line)) << line;
  const nlohmann::json object = nlohmann::json::parse(line);
  EXPECT_EQ(object["document"], join_path("/books", "\xef\xbf\xbdt\xef\xbf\xbd \"1869\".djvu"));
  EXPECT_EQ(object["folder"], folder);
  EXPECT_EQ(object["outcome"], "split");
  EXPECT_EQ(object["pages"], 12);
  ASSERT_EQ(object["saved"].size(), 2U);
  EXPECT_EQ(object["saved"][0]["page"], 3);
  EXPECT_EQ(object["saved"][0]["file"], join_path(output, "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1.djvu"));
  EXPECT_EQ(object["saved"][0]["title"], "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1");  // Глава 1
  EXPECT_EQ(object["saved"][1]["file"], join_path(output, "10000.djvu"));
  EXPECT_TRUE(object["saved"][1]["title"].is_null());
  EXPECT_EQ(object["message"], result.message);
}

TEST(SplitJson, GivesNoCountWhereItIsNotKnownAndSumsUpACall) {
  const nlohmann::json refused =
      nlohmann::json::parse(document_json({"a.djvu", "a-pages", "refused", "not-empty", 0, "a-pages/output", {}, "no"}));
  EXPECT_EQ(refused["reason"], "not-empty");
  EXPECT_TRUE(refused["pages"].is_null());
  EXPECT_TRUE(refused["saved"].empty());
  // Where titles were not read, a file has no title field at all.
  const nlohmann::json numbered = nlohmann::json::parse(
      document_json({"a.djvu", "a-pages", "split", "", 1, "a-pages/output", {{1, "0001.djvu", {}}}, "saved"}));
  EXPECT_FALSE(numbered["saved"][0].contains("title"));
  // A split carries no reason.
  EXPECT_TRUE(numbered["reason"].is_null());

  const DocumentCounts counts{
      .documents = 9, .split = 2, .already_split = 3, .failed = 1, .interrupted = 1, .refused = 1};
  const nlohmann::json summary = nlohmann::json::parse(summary_json(counts, false, true, 130));
  EXPECT_EQ(summary["summary"], true);
  EXPECT_EQ(summary["documents"], 9);
  EXPECT_EQ(summary["split"], 2);
  EXPECT_EQ(summary["would_split"], 0);
  EXPECT_EQ(summary["already_split"], 3);
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_EQ(summary["interrupted_documents"], 1);
  EXPECT_EQ(summary["refused"], 1);
  EXPECT_EQ(summary["not_begun"], 1);
  EXPECT_EQ(summary["interrupted"], true);
  EXPECT_EQ(summary["status"], 130);

  // What a dry run would split is not counted as split.
  const nlohmann::json planned = nlohmann::json::parse(summary_json(counts, true, false, 1));
  EXPECT_EQ(planned["split"], 0);
  EXPECT_EQ(planned["would_split"], 2);
}

}  // namespace
