#include "djvu/saved_page_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// An IFF chunk: identifier, big-endian length, data, and a pad byte after
// odd-length data unless pad is false (djvused leaves out the last one).
std::string chunk(const std::string& id, const std::string& data, bool pad = true) {
  const auto length = static_cast<std::uint32_t>(data.size());
  std::string bytes = id;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((length >> shift) & 0xFF);
  bytes += data;
  if (pad && data.size() % 2 != 0) bytes += '\0';
  return bytes;
}

std::string file(const std::string& form_type, const std::string& chunks) {
  return "AT&T" + chunk("FORM", form_type + chunks, false);
}

const std::string kInfo = chunk("INFO", std::string(10, '\x01'));
const std::string kPage = file("DJVU", kInfo + chunk("Sjbz", "abcde", false));
const std::string kPageForm = chunk("FORM", "DJVU" + kInfo);
const std::string kSharedData = chunk("FORM", "DJVI" + chunk("Djbz", "xyz"));
const std::string kDirectory = chunk("DIRM", std::string(7, '\x02'));

std::string read_fixture(const char* name) {
  std::ifstream in(std::string(FIXTURES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CheckSavedPage, KnowsAWholePageFromEverythingAFailedWriteLeaves) {
  std::string length_past_the_end = kPage;
  length_past_the_end[11] = static_cast<char>(length_past_the_end[11] + 2);
  const struct {
    const char* what;
    std::string contents;
    SavedPage expected;
  } cases[] = {
      {"a page", kPage, SavedPage::kWhole},
      {"a page whose last chunk keeps its pad byte", file("DJVU", kInfo + chunk("Sjbz", "abcde")),
       SavedPage::kWhole},
      {"a page with its shared data, bundled", file("DJVM", kDirectory + kSharedData + kPageForm),
       SavedPage::kWhole},
      {"nothing written", "", SavedPage::kEmpty},
      {"zeros where the page should be", std::string(kPage.size(), '\0'), SavedPage::kNotDjvu},
      {"some other file", "%PDF-1.4 and so on", SavedPage::kNotDjvu},
      {"the first bytes only", kPage.substr(0, 6), SavedPage::kCutShort},
      {"the header only", kPage.substr(0, 12), SavedPage::kCutShort},
      {"cut one byte short", kPage.substr(0, kPage.size() - 1), SavedPage::kCutShort},
      {"a FORM length past the end", length_past_the_end, SavedPage::kCutShort},
      {"a chunk that runs past the FORM", file("DJVU", kInfo + "Sjbz" + std::string("\0\0\0\x40", 4) + "ab"),
       SavedPage::kCutShort},
      {"a stray byte after the last chunk", file("DJVU", kInfo + "x"), SavedPage::kCutShort},
      {"a byte after the FORM", kPage + "x", SavedPage::kTrailingBytes},
      {"two pages", file("DJVM", kDirectory + kPageForm + kPageForm), SavedPage::kNotOnePage},
      {"a bundle of no page", file("DJVM", kDirectory + kSharedData), SavedPage::kNotOnePage},
      {"shared data alone", file("DJVI", chunk("Djbz", "xyz")), SavedPage::kNotOnePage},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(check_saved_page(test.contents), test.expected)
        << test.what << ": " << describe(check_saved_page(test.contents));
  }
}

// What DjVuLibre itself writes: a page saved by djvused's save-page-with,
// and a two-page document bundled by djvm.
TEST(CheckSavedPage, AgreesWithDjvuLibresOwnFiles) {
  const std::string page = read_fixture("page-saved-by-djvused.djvu");
  EXPECT_EQ(check_saved_page(page), SavedPage::kWhole);
  EXPECT_EQ(check_saved_page(page.substr(0, page.size() / 2)), SavedPage::kCutShort);
  EXPECT_EQ(check_saved_page(read_fixture("two-page-bundle.djvu")), SavedPage::kNotOnePage);
}

}  // namespace
