#include "djvu/djvu_directory.h"

#include <algorithm>

#include "djvu/big_endian.h"
#include "djvu/bzz_decoder.h"
#include "messages/messages.h"

namespace {

// What a directory's compressed part may hold: each entry's size and
// flags, and its three names of at most a KiB each, which no real one comes
// near; so a directory that claims more is refused before its blocks are
// decoded.
constexpr std::size_t kMaxBytesPerEntry = 4 + 3 * 1024;
// No real directory comes near this once decoded: 65535 entries of ids
// like "p00001.djvu" decode to about 1 MiB. A larger one goes to djvused.
constexpr std::size_t kMaxDecoded = std::size_t{16} << 20;
// Nor near this many bytes for each byte of its compressed part: sizes, ids
// and titles compress a few times over, and bytes that decode to far more
// are made to.
constexpr std::size_t kMaxExpansion = 256;

// The first bytes of a DIRM chunk's contents: its flags, whose high bit
// tells a bundled document, then its count of files.
constexpr std::size_t kDirectoryCountAt = 1;
constexpr std::size_t kDirectoryHeadSize = 3;
bool is_bundled(std::string_view chunk) { return (static_cast<unsigned char>(chunk[0]) & 0x80) != 0; }

// The zero-terminated string at `at`, which moves past it; nothing where
// the bytes end first.
std::optional<std::string> take_string(std::string_view bytes, std::size_t& at) {
  const std::size_t end = bytes.find('\0', at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string text(bytes.substr(at, end - at));
  at = end + 1;
  return text;
}

// The kind of file an entry's flags tell; nothing for a kind the program
// does not know.
std::optional<DirectoryEntry::Kind> kind_in(unsigned char flags) {
  switch (flags & 0x3F) {
    case 0:
      return DirectoryEntry::Kind::kIncluded;
    case 1:
      return DirectoryEntry::Kind::kPage;
    case 2:
      return DirectoryEntry::Kind::kThumbnails;
    case 3:
      return DirectoryEntry::Kind::kSharedAnnotations;
    default:
      return std::nullopt;
  }
}

// The decoded part of the directory: every entry's size, then its flags,
// then its id, name and title as the flags tell. False where it does not
// add up, with why saying more where there is more to say.
bool read_entries(std::string_view bytes, std::vector<DirectoryEntry>& entries, std::string& why) {
  std::size_t next = 0;
  for (DirectoryEntry& entry : entries) {
    entry.size = read_big_endian(bytes, next, 3);
    next += 3;
  }
  std::vector<unsigned char> entry_flags(entries.size());
  for (unsigned char& entry_flag : entry_flags) entry_flag = static_cast<unsigned char>(bytes[next++]);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    DirectoryEntry& entry = entries[index];
    const std::optional<DirectoryEntry::Kind> kind = kind_in(entry_flags[index]);
    if (!kind) {
      // TRANSLATORS: why the program leaves a document to djvused; "its" is
      // the document's.
      why = tr("its directory lists a kind of file the program does not know");
      return false;
    }
    entry.kind = *kind;
    std::optional<std::string> id = take_string(bytes, next);
    if (!id) return false;
    entry.id = *id;
    entry.name = entry.id;
    if ((entry_flags[index] & 0x80) != 0) {
      std::optional<std::string> name = take_string(bytes, next);
      if (!name) return false;
      entry.name = *name;
    }
    if ((entry_flags[index] & 0x40) != 0) {
      std::optional<std::string> title = take_string(bytes, next);
      if (!title) return false;
      if (*title != entry.id) entry.title = *title;
    }
  }
  return true;
}

}  // namespace

std::optional<Directory> read_directory(std::string_view chunk, std::string& why, bool* refused) {
  // TRANSLATORS: why the program leaves a document to djvused; "its" is the
  // document's.
  why = tr("its directory does not add up");
  if (chunk.size() < kDirectoryHeadSize) return std::nullopt;
  const auto flags = static_cast<unsigned char>(chunk[0]);
  if ((flags & 0x7F) != 1) {
    // TRANSLATORS: why the program leaves a document to djvused; "its" is the
    // document's.
    why = tr("its directory is of a version the program does not know");
    return std::nullopt;
  }
  Directory directory;
  directory.bundled = is_bundled(chunk);
  const std::size_t count = read_big_endian(chunk, kDirectoryCountAt, 2);
  std::size_t at = kDirectoryHeadSize;
  directory.entries.resize(count);
  if (directory.bundled) {
    if (chunk.size() - at < 4 * count) return std::nullopt;
    for (DirectoryEntry& entry : directory.entries) {
      entry.offset = read_big_endian(chunk, at, 4);
      at += 4;
    }
  }
  const std::string_view compressed = chunk.substr(at);
  const std::uint64_t most = std::min<std::uint64_t>(kMaxDecoded, std::uint64_t{kMaxBytesPerEntry} * count);
  BzzFault fault = BzzFault::kNotSound;
  const std::optional<std::string> packed =
      decode_bzz(compressed, static_cast<std::size_t>(most), &fault, kMaxExpansion);
  if (!packed && fault == BzzFault::kMoreThanItsBytesHold) {
    // TRANSLATORS: why the program cannot split a document; "its" is the
    // document's.
    why = tr("its directory decodes to far more than its bytes can hold");
    if (refused) *refused = true;
    return std::nullopt;
  }
  if (!packed || packed->size() < 4 * count || !read_entries(*packed, directory.entries, why))
    return std::nullopt;
  why.clear();
  return directory;
}

DjvuHeader look_at_djvu_header(std::string_view bytes) {
  DjvuHeader header;
  if (bytes.size() < 16 || bytes.substr(0, 8) != "AT&TFORM") return header;
  if (bytes.substr(12, 4) == "DJVU") {
    header.kind = DjvuHeader::Kind::kSinglePage;
    header.files = 1;
    return header;
  }
  // The directory's flags come first in a DIRM chunk, which comes first in
  // a FORM:DJVM.
  constexpr std::size_t kDirectoryAt = 24;
  if (bytes.size() <= kDirectoryAt || bytes.substr(12, 4) != "DJVM" || bytes.substr(16, 4) != "DIRM")
    return header;
  const std::string_view directory = bytes.substr(kDirectoryAt);
  header.kind = is_bundled(directory) ? DjvuHeader::Kind::kBundled : DjvuHeader::Kind::kIndirect;
  if (directory.size() >= kDirectoryHeadSize)
    header.files = static_cast<std::int32_t>(read_big_endian(directory, kDirectoryCountAt, 2));
  return header;
}

bool begins_as_djvu_document(std::string_view bytes) {
  if (bytes.substr(0, 4) == "AT&T") bytes.remove_prefix(4);
  // "FORM", the FORM's size, and its kind.
  if (bytes.size() < 12 || bytes.substr(0, 4) != "FORM") return false;
  const std::string_view kind = bytes.substr(8, 4);
  return kind == "DJVU" || kind == "DJVM";
}
