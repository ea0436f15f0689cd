#include "djvu/saved_page_check.h"

#include <cstdint>
#include <optional>

#include "djvu/big_endian.h"
#include "djvu/iff_chunks.h"
#include "messages/messages.h"

namespace {

constexpr std::string_view kMagic = "AT&TFORM";

// Walks the chunks of a FORM's body; counts the FORMs of type DJVU among
// them. Nothing when a chunk runs past the end.
std::optional<std::size_t> count_pages_in(std::string_view body) {
  std::size_t pages = 0;
  IffChunkWalk chunks(0, body.size(), IffChunkWalk::AtSizeZero::kGoOn);
  IffChunk chunk{};
  for (IffChunkWalk::Step step; (step = chunks.next(body, chunk)) != IffChunkWalk::Step::kEnd;) {
    if (step != IffChunkWalk::Step::kChunk) return std::nullopt;
    if (chunk.id == "FORM" && chunk.size >= 4 &&
        body.substr(static_cast<std::size_t>(chunk.data()), 4) == "DJVU")
      ++pages;
  }
  return pages;
}

}  // namespace

SavedPage check_saved_page(std::string_view contents) {
  if (contents.empty()) return SavedPage::kEmpty;
  constexpr std::size_t kHeaderSize = 4 + kIffChunkHeaderSize;  // "AT&T", then the FORM's id and length
  const std::string_view begins = contents.substr(0, kMagic.size());
  if (begins != kMagic.substr(0, begins.size())) return SavedPage::kNotDjvu;
  if (contents.size() < kHeaderSize + 4) return SavedPage::kCutShort;  // no room for the FORM's type

  const std::uint64_t length = read_big_endian(contents.substr(8, 4));
  const std::size_t rest = contents.size() - kHeaderSize;
  if (length > rest) return SavedPage::kCutShort;
  if (length < rest) return SavedPage::kTrailingBytes;

  const std::string_view type = contents.substr(kHeaderSize, 4);
  const std::string_view body = contents.substr(kHeaderSize + 4);
  const std::optional<std::size_t> pages = count_pages_in(body);
  if (!pages) return SavedPage::kCutShort;
  if (type == "DJVU") return SavedPage::kWhole;
  if (type == "DJVM" && *pages == 1) return SavedPage::kWhole;
  return SavedPage::kNotOnePage;
}

std::string describe(SavedPage state) {
  switch (state) {
    case SavedPage::kWhole:
      // TRANSLATORS: follows a page file's name or "page 3 as read".
      return tr("is a whole page");
    case SavedPage::kEmpty:
      // TRANSLATORS: follows a page file's name or "page 3 as read".
      return tr("is empty");
    case SavedPage::kNotDjvu:
      // TRANSLATORS: follows a page file's name or "page 3 as read".
      return tr("is not a DjVu file");
    case SavedPage::kCutShort:
      // TRANSLATORS: follows a page file's name, as in "output/0003.djvu is cut
      // short", or "page 3 as read".
      return tr("is cut short");
    case SavedPage::kTrailingBytes:
      // TRANSLATORS: follows a page file's name or "page 3 as read".
      return tr("has bytes after its end");
    case SavedPage::kNotOnePage:
      // TRANSLATORS: follows a page file's name or "page 3 as read".
      return tr("does not hold exactly one page");
  }
  // TRANSLATORS: follows a page file's name or "page 3 as read".
  return tr("is in an unknown state");
}
