#ifndef DJVU_SPLIT_SCRIPT_DJVU_DIRECTORY_H_
#define DJVU_SPLIT_SCRIPT_DJVU_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One component file of a multi-page DjVu document, as its directory (the
// DIRM chunk) lists it.
struct DirectoryEntry {
  enum class Kind { kIncluded, kPage, kThumbnails, kSharedAnnotations };
  Kind kind = Kind::kIncluded;
  std::uint64_t offset = 0;  // of its FORM chunk, in a bundled document
  std::uint32_t size = 0;    // of its FORM chunk with its header
  std::string id;            // what INCL chunks name it by
  std::string name;          // its file's name in an indirect document
  std::string title;         // a page's title of its own; empty for none
};

struct Directory {
  bool bundled = false;
  std::vector<DirectoryEntry> entries;
};

// The directory in a DIRM chunk's contents: its flags, count and offsets,
// then the BZZ-compressed sizes, flags, ids, names and titles (DjVu
// Reference, version 3, "Directory Chunk: DIRM"). Nothing, with why, where
// it does not add up: a version other than 1, a kind it does not know, or
// fewer bytes than its count needs; and, with refused set where given,
// where its compressed part decodes to more than such bytes can hold.
std::optional<Directory> read_directory(std::string_view chunk, std::string& why, bool* refused = nullptr);

// What a document's first bytes tell of it, before anything else is read.
struct DjvuHeader {
  enum class Kind {
    kUnknown,     // no DjVu document, or too few bytes to tell
    kSinglePage,  // FORM:DJVU
    kBundled,     // FORM:DJVM, its directory first, holding its files
    kIndirect,    // FORM:DJVM, its directory first, naming files beside it
  };
  Kind kind = Kind::kUnknown;
  // The files it is made of, where the bytes tell: 1 for a single page,
  // else the number its directory lists, of which the pages are some.
  std::optional<std::int32_t> files;
};

// Enough of a document to tell its kind and the number of its files: "AT&T",
// FORM, its size, DJVM, DIRM, its size, the directory's flags and count.
inline constexpr std::size_t kDjvuHeaderSize = 27;

// Reads the kind and the number of files in a document's first bytes (up
// to kDjvuHeaderSize; fewer tell less).
DjvuHeader look_at_djvu_header(std::string_view bytes);

// Whether a file's first bytes (up to kDjvuHeaderSize) begin a DjVu
// document, a page (FORM:DJVU) or several (FORM:DJVM), with the "AT&T"
// that begins a DjVu file, or without it, as djvused opens one too. djvused
// opens any other FORM as well, but saves it as it is, which is no page, and
// opens nothing else: nothing else can be split.
bool begins_as_djvu_document(std::string_view bytes);

#endif  // DJVU_SPLIT_SCRIPT_DJVU_DIRECTORY_H_
