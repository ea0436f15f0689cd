#include "djvu_document.h"

#include <algorithm>

#include "big_endian.h"
#include "djvu_directory.h"
#include "messages.h"

namespace {

constexpr std::string_view kMagic = "AT&T";
// Included files include others at most this deep; a document that goes
// deeper goes round in a circle.
constexpr int kMaxIncludeDepth = 8;
// A directory larger than this is no real document's.
constexpr std::uint64_t kMaxDirectorySize = std::uint64_t{16} << 20;
// The longest id an INCL chunk is read for: longer than any directory's.
constexpr std::uint64_t kMaxIdSize = 4096;
// A component up to this size is read whole to check its chunks.
constexpr std::uint64_t kReadAtOnceUpTo = std::uint64_t{256} << 10;

// Exactly size bytes at offset; nothing where fewer are there.
std::optional<std::string> read_exactly(const DjvuDocument::ReadAt& read_at, const std::string& file,
                                        std::uint64_t offset, std::size_t size) {
  std::optional<std::string> bytes = read_at(file, offset, size);
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

// Whether four bytes can name a chunk: printable ASCII, as IFF has it and
// as djvused, which refuses a document with any other, reads it.
bool is_chunk_name(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

const char* kind_of_form(DirectoryEntry::Kind kind) {
  switch (kind) {
    case DirectoryEntry::Kind::kPage:
      return "DJVU";
    case DirectoryEntry::Kind::kThumbnails:
      return "THUM";
    case DirectoryEntry::Kind::kIncluded:
    case DirectoryEntry::Kind::kSharedAnnotations:
      break;
  }
  return "DJVI";
}

}  // namespace

bool DjvuDocument::append_chunks(const ReadAt& read_at, std::string_view chunks, int depth, std::string& out,
                                 bool& padded) const {
  while (!chunks.empty()) {
    if (chunks.size() < 8) return false;
    const std::uint32_t size = read_big_endian(chunks.substr(4));
    if (size > chunks.size() - 8) return false;
    const std::string_view chunk = chunks.substr(0, 8 + std::size_t{size});
    chunks.remove_prefix(std::min(chunks.size(), chunk.size() + size % 2));
    if (chunk.substr(0, 4) != "INCL") {
      out.append(chunk);
      padded = size % 2 != 0;
      if (padded) out += '\0';
      continue;
    }
    const auto shared = shared_by_id_.find(std::string(chunk.substr(8)));
    if (shared == shared_by_id_.end() || depth >= kMaxIncludeDepth) return false;
    const Component& component = shared_[shared->second];
    const std::optional<std::string> bytes =
        read_exactly(read_at, component.file, component.offset, 8 + std::size_t{component.size});
    if (!bytes || bytes->compare(0, 4, "FORM") != 0 || bytes->compare(8, 4, "DJVI") != 0 ||
        !append_chunks(read_at, std::string_view(*bytes).substr(12), depth + 1, out, padded))
      return false;
  }
  return true;
}

// Empty where the page is one the program writes itself; otherwise why not.
std::string DjvuDocument::check_page(const ReadAt& read_at, const Component& page,
                                     std::vector<int>& heights) const {
  int height = 0;
  std::string why = check_component(read_at, page, heights, height);
  if (why.empty() && height > kMaxIncludeDepth) {
    // TRANSLATORS: why the program leaves a document to djvused; "its" is the
    // document's.
    why = tr("its pages include shared data too deep, or in a circle");
  }
  return why;
}

// Empty where the component's chunks lie within it and each file it
// includes is listed and never includes itself again; otherwise why not.
// height: how many files deep its includes go. heights: that of each shared
// file once known, -1 before, -2 while it is checked.
std::string DjvuDocument::check_component(const ReadAt& read_at, const Component& component,
                                          std::vector<int>& heights, int& height) const {
  height = 0;
  const std::uint64_t end = component.offset + 8 + component.size;
  // A page of ordinary size is read at once rather than a chunk at a time;
  // where it cannot be, a chunk at a time says which part is at fault.
  const std::optional<std::string> whole =
      8 + std::uint64_t{component.size} <= kReadAtOnceUpTo
          ? read_exactly(read_at, component.file, component.offset, 8 + std::size_t{component.size})
          : std::nullopt;
  const auto bytes_at = [&](std::uint64_t at, std::size_t size) {
    return whole ? std::optional(whole->substr(static_cast<std::size_t>(at - component.offset), size))
                 : read_exactly(read_at, component.file, at, size);
  };
  for (std::uint64_t at = component.offset + 12; at < end;) {
    const std::optional<std::string> header = end - at >= 8 ? bytes_at(at, 8) : std::nullopt;
    // TRANSLATORS: why the program leaves a document to djvused.
    if (!header) return tr("a chunk of a page is cut short");
    if (!is_chunk_name(std::string_view(*header).substr(0, 4))) {
      // TRANSLATORS: why the program leaves a document to djvused.
      return tr("a chunk of a page has no chunk's name");
    }
    const std::uint64_t size = read_big_endian(std::string_view(*header).substr(4));
    // TRANSLATORS: why the program leaves a document to djvused.
    if (size > end - at - 8) return tr("a chunk of a page is larger than the page");
    if (header->compare(0, 4, "INCL") == 0) {
      // No id the directory holds is longer; a longer one is not read.
      const std::optional<std::string> id =
          size <= kMaxIdSize ? bytes_at(at + 8, static_cast<std::size_t>(size)) : std::nullopt;
      const auto shared = id ? shared_by_id_.find(*id) : shared_by_id_.end();
      // TRANSLATORS: why the program leaves a document to djvused; "its" is the
      // document's.
      if (shared == shared_by_id_.end()) return tr("a page includes a file that its directory does not list");
      int& included = heights[shared->second];
      if (included == -2) return tr("its pages include shared data too deep, or in a circle");
      if (included == -1) {
        included = -2;
        int below = 0;
        const std::string why = check_component(read_at, shared_[shared->second], heights, below);
        if (!why.empty()) return why;
        included = below;
      }
      height = std::max(height, included + 1);
      if (height > kMaxIncludeDepth) return tr("its pages include shared data too deep, or in a circle");
    }
    at += 8 + size + (size % 2);
  }
  return "";
}

void DjvuDocument::add_component(const DirectoryEntry& entry, Component component) {
  if (entry.kind == DirectoryEntry::Kind::kPage) {
    pages_.push_back(std::move(component));
  } else if (entry.kind != DirectoryEntry::Kind::kThumbnails) {
    shared_by_id_[entry.id] = shared_.size();
    shared_.push_back(std::move(component));
  }
}

// Each component lies after the one before it, within the document, and is
// the kind of FORM the directory says.
std::string DjvuDocument::read_bundled(const ReadAt& read_at, const Directory& directory,
                                       std::uint64_t directory_end, std::uint64_t form_end) {
  std::uint64_t next_free = directory_end;
  for (const DirectoryEntry& entry : directory.entries) {
    const std::optional<std::string> form = entry.offset >= next_free && entry.offset % 2 == 0 &&
                                                    entry.offset + std::uint64_t{entry.size} <= form_end &&
                                                    entry.size >= 12
                                                ? read_exactly(read_at, "", entry.offset, 12)
                                                : std::nullopt;
    if (!form || form->compare(0, 4, "FORM") != 0 ||
        read_big_endian(std::string_view(*form).substr(4)) + 8 != entry.size ||
        form->compare(8, 4, kind_of_form(entry.kind)) != 0)
      // TRANSLATORS: why the program leaves a document to djvused; "its" is the
      // document's.
      return tr("its directory does not add up with its components");
    add_component(entry, {"", entry.offset, entry.size - 8, entry.title});
    next_free = entry.offset + entry.size;
  }
  return "";
}

// Each file beside the document that a page needs is named within its
// folder, whole, and the kind of FORM that the directory says, of the size
// it says where it says one: pdf2djvu leaves the sizes 0, and djvused goes
// by each file's own. Thumbnails are no page's, and are not read.
std::string DjvuDocument::read_indirect(const ReadAt& read_at, const Directory& directory) {
  for (const DirectoryEntry& entry : directory.entries) {
    if (entry.kind == DirectoryEntry::Kind::kThumbnails) continue;
    // TRANSLATORS: why the program leaves a document to djvused; "its" is the
    // document's.
    if (!is_name_in_folder(entry.name)) return tr("its directory names a file outside the document's folder");
    const std::optional<std::string> form = read_at(entry.name, 0, 16);
    // TRANSLATORS: why the program leaves a document to djvused; %s is the
    // name of a file beside the document that is part of it.
    if (!form) return format_message(tr("its file %s cannot be read"), {entry.name});
    // TRANSLATORS: why the program leaves a document to djvused; %s is the
    // name of a file beside the document that is part of it.
    if (form->size() < 16) return format_message(tr("its file %s is cut short"), {entry.name});
    const std::uint32_t size = read_big_endian(std::string_view(*form).substr(8));
    if (form->compare(0, 8, "AT&TFORM") != 0 || size < 4 || (entry.size != 0 && size + 8 != entry.size) ||
        form->compare(12, 4, kind_of_form(entry.kind)) != 0)
      // TRANSLATORS: why the program leaves a document to djvused; %s is the
      // name of a file beside the document that is part of it.
      return format_message(tr("its directory does not add up with its file %s"), {entry.name});
    if (!read_exactly(read_at, entry.name, kMagic.size() + 8 + std::uint64_t{size} - 1, 1))
      return format_message(tr("its file %s is cut short"), {entry.name});
    add_component(entry, {entry.name, kMagic.size(), size, entry.title});
  }
  return "";
}

std::optional<DjvuDocument> DjvuDocument::read(const ReadAt& read_at, std::string& why) {
  const std::optional<std::string> header = read_exactly(read_at, "", 0, 16);
  if (!header || header->compare(0, 8, "AT&TFORM") != 0) {
    // TRANSLATORS: why the program leaves a document to djvused.
    why = tr("it is not a DjVu document of a kind the program reads");
    return std::nullopt;
  }
  const std::string_view head = *header;
  const std::uint32_t form_size = read_big_endian(head.substr(8));
  const std::uint64_t form_end = kMagic.size() + 8 + std::uint64_t{form_size};
  DjvuDocument document;
  if (head.substr(12, 4) == "DJVU") {
    document.pages_.push_back({"", kMagic.size(), form_size, ""});
    // TRANSLATORS: why the program leaves a one-page document to djvused.
    if (form_size < 4) why = tr("the page's size does not add up");
  } else if (head.substr(12, 4) != "DJVM") {
    why = tr("it is not a DjVu document of a kind the program reads");
  } else {
    const std::optional<std::string> chunk_header = read_exactly(read_at, "", 16, 8);
    const std::uint64_t directory_size =
        chunk_header ? read_big_endian(std::string_view(*chunk_header).substr(4)) : 0;
    const std::optional<std::string> chunk =
        chunk_header && chunk_header->compare(0, 4, "DIRM") == 0 && directory_size <= kMaxDirectorySize &&
                24 + directory_size <= form_end
            ? read_exactly(read_at, "", 24, static_cast<std::size_t>(directory_size))
            : std::nullopt;
    const std::optional<Directory> directory = chunk ? read_directory(*chunk, why) : std::nullopt;
    // TRANSLATORS: why the program leaves a document to djvused; "its" is the
    // document's.
    if (!chunk) why = tr("its directory is not where it should be");
    if (!directory) return std::nullopt;
    why = directory->bundled ? document.read_bundled(read_at, *directory, 24 + directory_size, form_end)
                             : document.read_indirect(read_at, *directory);
    if (!why.empty()) return std::nullopt;
    // TRANSLATORS: why the program leaves a document to djvused.
    if (document.pages_.empty()) why = tr("it has no page");
  }
  // Whole before any page is looked into, so that no size a page claims
  // is read past the file's end.
  // TRANSLATORS: why the program leaves a document to djvused.
  if (why.empty() && !read_exactly(read_at, "", form_end - 1, 1)) why = tr("the document is cut short");
  // A shared file is checked once, whichever pages include it.
  std::vector<int> heights(document.shared_.size(), -1);
  for (const Component& page : document.pages_) {
    if (why.empty()) why = document.check_page(read_at, page, heights);
  }
  if (!why.empty()) return std::nullopt;
  return document;
}

std::optional<std::string> DjvuDocument::page(const ReadAt& read_at, std::int32_t page) const {
  if (page < 1 || page > page_count()) return std::nullopt;
  const Component& component = pages_[static_cast<std::size_t>(page) - 1];
  const std::optional<std::string> bytes =
      read_exactly(read_at, component.file, component.offset, 8 + std::size_t{component.size});
  if (!bytes || bytes->compare(0, 4, "FORM") != 0 ||
      read_big_endian(std::string_view(*bytes).substr(4)) != component.size ||
      bytes->compare(8, 4, "DJVU") != 0)
    return std::nullopt;
  std::string chunks;
  bool padded = false;
  if (!append_chunks(read_at, std::string_view(*bytes).substr(12), 0, chunks, padded)) return std::nullopt;
  // The last chunk's pad is no part of the page.
  if (padded) chunks.pop_back();
  return std::string(kMagic) + "FORM" + big_endian_bytes(static_cast<std::uint32_t>(4 + chunks.size())) +
         "DJVU" + chunks;
}

std::vector<std::string> DjvuDocument::titles() const {
  std::vector<std::string> titles;
  for (const Component& page : pages_) titles.push_back(page.title);
  return titles;
}

bool is_name_in_folder(std::string_view name) {
  // Windows drops a name's last dots and blanks, so that "..." and ". ."
  // name the folder itself.
  if (name.find_first_not_of(". ") == std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}
