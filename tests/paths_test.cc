#include "platform/paths.h"

#include <gtest/gtest.h>

namespace {

// The names that lead out of a document's folder on Linux or on Windows.
TEST(Paths, TellsNamesInTheDocumentsFolderFromNamesThatLeaveIt) {
  for (const char* name : {"p1.djvu", "p1.iff", "\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0.djvu", ".hidden",
                           "a..b", "page 1", "con.djvu"})
    EXPECT_TRUE(is_name_in_folder(name)) << name;
  for (const char* name : {"", ".", "..", "...", ". .", " ", "../p1.djvu", "sub/p1.djvu", "sub\\p1.djvu",
                           "/etc/passwd", "C:p1.djvu", "p1.djvu:stream", "p1\x01.djvu", "p1\x7f"})
    EXPECT_FALSE(is_name_in_folder(name)) << name;
}

}  // namespace
