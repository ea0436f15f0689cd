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
// file beside it for each component) or a single page (FORM:DJVU). A page
// is saved as
// "AT&T" and its FORM:DJVU chunk, each INCL chunk in it replaced, in place,
// by the chunks of the shared file it names, and so on for what that one
// includes.
class DjvuDocument {
 public:
  // The bytes of a file at an offset, fewer only at its end; nothing where
  // they cannot be read. The file is "" for the document itself, or the name
  // of one of an indirect document's files, in the document's own folder:
  // a name with no folder in it (is_name_in_folder).
  using ReadAt = std::function<std::optional<std::string>(const std::string& file, std::uint64_t offset,
                                                          std::size_t size)>;

  // Reads the document's structure, a part at a time: its directory, each
  // component's header and each page's chunk headers. Nothing, with why
  // (words that follow "djvused splits it: "), where the program does not
  // write the pages itself: another kind of document, a file of an indirect
  // one that cannot be read or is named outside its folder, or a directory,
  // a size, an offset or an included name that does not add up with the
  // bytes there.
  static std::optional<DjvuDocument> read(const ReadAt& read_at, std::string& why);

  std::int32_t page_count() const { return static_cast<std::int32_t>(pages_.size()); }
  // Page 1 to page_count() as a document of its own; nothing where its
  // bytes can no longer be read as they were.
  std::optional<std::string> page(const ReadAt& read_at, std::int32_t page) const;
  // Each page's title of its own, from the directory; "" for none.
  std::vector<std::string> titles() const;

 private:
  struct Component {
    std::string file;      // "" for the document itself
    std::uint64_t offset;  // of its FORM chunk in that file
    std::uint32_t size;    // the FORM chunk's size field
    std::string title;
  };
  // The chunks of a component's FORM content into out, each padded to an
  // even length (padded: whether the last was), each INCL replaced by what
  // it names; false where something does not add up.
  bool append_chunks(const ReadAt& read_at, std::string_view chunks, int depth, std::string& out,
                     bool& padded) const;
  // The components of a bundled or an indirect document; why not, where
  // they do not add up.
  std::string read_bundled(const ReadAt& read_at, const Directory& directory, std::uint64_t directory_end,
                           std::uint64_t form_end);
  std::string read_indirect(const ReadAt& read_at, const Directory& directory);
  void add_component(const DirectoryEntry& entry, Component component);
  // heights: as check_component's, kept from page to page.
  std::string check_page(const ReadAt& read_at, const Component& page, std::vector<int>& heights) const;
  std::string check_component(const ReadAt& read_at, const Component& component, std::vector<int>& heights,
                              int& height) const;

  std::vector<Component> pages_;
  std::vector<Component> shared_;  // the files that pages include
  std::map<std::string, std::size_t> shared_by_id_;
};

// Whether an indirect document's name for one of its files names a file in
// the document's own folder on any system: no folder, drive or stream in
// it, nor a name that Windows reads as the folder itself.
bool is_name_in_folder(std::string_view name);

#endif  // DJVU_SPLIT_SCRIPT_DJVU_DOCUMENT_H_
