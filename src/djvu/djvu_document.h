#ifndef DJVU_SPLIT_SCRIPT_DJVU_DOCUMENT_H_
#define DJVU_SPLIT_SCRIPT_DJVU_DOCUMENT_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Directory;
struct DirectoryEntry;

// A DjVu document that the program reads itself, to write each page as
// djvused's save-page-with writes it: a bundled document (FORM:DJVM with a
// bundled directory), an indirect one (FORM:DJVM whose directory names a
// file beside it for each component, its FORM after "AT&T" or, as minidjvu
// writes it, at the file's start) or a single page (FORM:DJVU). A page is
// saved as "AT&T" and its FORM:DJVU chunk, each INCL chunk in it
// replaced, in place, by the chunks of the shared file it names, and so on
// for what that one includes, each shared file once a page, where it first
// comes: an INCL of a file the page already holds is dropped. A list of
// chunks ends at a chunk of size 0, which djvused reads as its end.
//
// Whatever the bytes claim, the work and the memory a page takes are
// bounded by the bytes it is made of: includes are followed without
// recursion, each shared file once, and every size is reckoned in 64 bits.
class DjvuDocument {
 public:
  // Appends to `into` the bytes of a file at an offset, fewer only at its
  // end; false where they cannot be read. The file is "" for the document
  // itself, or the name of one of an indirect document's files, in the
  // document's own folder: a name with no folder in it (is_name_in_folder).
  using ReadAt =
      std::function<bool(const std::string& file, std::uint64_t offset, std::size_t size, std::string& into)>;

  // Why read gave no document.
  enum class NotRead {
    kLeftToDjvused,  // beyond the program's reading, or not adding up: djvused splits it
    kRefused,        // no document to split at all, and one that djvused cannot take either
  };

  // Reads the document's structure, a part at a time: its directory, each
  // component's header and each page's chunk headers. Nothing, with why
  // (words that follow "djvused splits it: " or "cannot be split: ") and
  // which of the two, where the program does not write the pages itself:
  // another kind of document, a file of an indirect one that cannot be read
  // or is named outside its folder, a directory, a size, an offset or an
  // included name that does not add up with the bytes there, or ids that
  // djvused reads otherwise than as plain names ("", ".", "..", one id for
  // two files). Refused: a directory that decodes to more than its bytes
  // can hold.
  static std::optional<DjvuDocument> read(const ReadAt& read_at, std::string& why,
                                          NotRead* not_read = nullptr);

  // The pages that the directory of a multi-page document lists, which is
  // how djvused counts them, where the program reads its directory, whether
  // or not it reads the rest; nothing elsewhere.
  static std::optional<std::int32_t> listed_pages(const ReadAt& read_at);

  std::int32_t page_count() const { return static_cast<std::int32_t>(pages_.size()); }

  // What page() keeps from page to page, so that pages of any size cost no
  // allocation once the largest has been met. One for each thread that
  // writes pages.
  struct Buffers {
    // "AT&T" and the page's own FORM chunk, where it includes files, and
    // after them the files included on the way down.
    std::string bytes;
    std::vector<bool> included;  // which shared files the page holds already
  };

  // Page 1 to page_count() as a document of its own, into `page_bytes`;
  // false where its bytes can no longer be read as they were.
  bool page(const ReadAt& read_at, std::int32_t page, std::string& page_bytes, Buffers& buffers) const;
  std::optional<std::string> page(const ReadAt& read_at, std::int32_t page) const;
  // Whether the page includes shared files that include each other in a
  // circle, or leads to such files: djvused crashes on it, and it is not to
  // be written. Other pages of the document are.
  bool includes_a_circle(std::int32_t page) const;
  // Each page's title of its own, from the directory; "" for none.
  std::vector<std::string> titles() const;

 private:
  struct Component {
    std::string file;      // "" for the document itself
    std::uint64_t offset;  // of its FORM chunk in that file
    std::uint32_t size;    // the FORM chunk's size field
    std::string title;
  };
  enum class Checked : std::uint8_t { kNot, kUnderway, kDone, kInCircle };

  static std::optional<DjvuDocument> read_structure(const ReadAt& read_at, std::string& why, bool& refused);
  // The components of a bundled or an indirect document; why not, where
  // they do not add up.
  std::string read_bundled(const ReadAt& read_at, const Directory& directory, std::uint64_t directory_end,
                           std::uint64_t form_end);
  std::string read_indirect(const ReadAt& read_at, const Directory& directory);
  void add_component(const DirectoryEntry& entry, Component component);
  // Empty where the page's chunks, and those of every file it includes,
  // lie within their FORMs and each included file is listed; otherwise
  // why not. in_circle: set where the page leads to files that include
  // each other in a circle. checked: each shared file's state, kept from
  // page to page, so that each is checked once.
  std::string check_page(const ReadAt& read_at, const Component& page, std::vector<Checked>& checked,
                         bool& in_circle) const;
  // The chunks of the page read into buffers.bytes appended to out,
  // each INCL replaced by the file it names where the page has not that
  // file yet. False where something does not add up.
  bool append_chunks(const ReadAt& read_at, std::string& out, Buffers& buffers) const;

  std::vector<Component> pages_;
  std::vector<Component> shared_;  // the files that pages include
  std::map<std::string, std::size_t> shared_by_id_;
  std::vector<bool> in_circle_;  // of each page
};

#endif  // DJVU_SPLIT_SCRIPT_DJVU_DOCUMENT_H_
