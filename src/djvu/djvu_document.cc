#include "djvu/djvu_document.h"

#include <algorithm>
#include <limits>
#include <set>

#include "djvu/big_endian.h"
#include "djvu/djvu_directory.h"
#include "djvu/iff_chunks.h"
#include "messages/messages.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kMagic = "AT&T";
// A directory larger than this is no real document's.
constexpr std::uint64_t kMaxDirectorySize = std::uint64_t{16} << 20;
// The longest id an INCL chunk is read for: longer than any directory's.
constexpr std::uint64_t kMaxIdSize = 4096;
// A component up to this size is read whole to check its chunks.
constexpr std::uint64_t kReadAtOnceUpTo = std::uint64_t{256} << 10;

// Appends exactly size bytes at offset to into; false where fewer are
// there, or where so many cannot be held in memory here.
bool read_exactly(const DjvuDocument::ReadAt& read_at, const std::string& file, std::uint64_t offset,
                  std::uint64_t size, std::string& into) {
  if (size > into.max_size() - into.size()) return false;
  const std::size_t before = into.size();
  if (!read_at(file, offset, static_cast<std::size_t>(size), into) || into.size() - before != size) {
    into.resize(before);
    return false;
  }
  return true;
}

std::optional<std::string> read_exactly(const DjvuDocument::ReadAt& read_at, const std::string& file,
                                        std::uint64_t offset, std::uint64_t size) {
  std::string bytes;
  if (!read_exactly(read_at, file, offset, size, bytes)) return std::nullopt;
  return bytes;
}

// Whether four bytes can name a chunk: printable ASCII, as IFF has it and
// as djvused, which refuses a document with any other, reads it.
bool is_chunk_name(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Whether a chunk's name is one that IFF, and djvused, read as a group of
// chunks (FORM, LIST, PROP, CAT and their kin FOR1 to CAT9): none is a
// page's, and djvused reads such a page otherwise, or not at all.
bool is_group_name(std::string_view name) {
  if (name == "FORM" || name == "LIST" || name == "PROP" || name == "CAT ") return true;
  const std::string_view kin = name.substr(0, 3);
  return (kin == "FOR" || kin == "LIS" || kin == "CAT") && name[3] >= '1' && name[3] <= '9';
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

// An id as a message shows it: printable ASCII as it is, every other byte
// as \xNN, so that no id can move the cursor or clear the screen; the
// first 64 bytes of a long one.
std::string shown(std::string_view id) {
  constexpr std::size_t kShownBytes = 64;
  std::string text = "\"";
  for (const char c : id.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      text += c;
    } else {
      constexpr char kDigits[] = "0123456789abcdef";
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
  }
  return text + (id.size() > kShownBytes ? "...\"" : "\"");
}

// Why djvused would not take the directory's ids as the plain names the
// program takes them for; empty where it would. djvused resolves an id as
// a path beside the document: "" and "." name the document's folder, ".."
// the one above it, and one with a slash another file or none; and it
// cannot open a document of one id for two files.
std::string ids_read_otherwise(const Directory& directory) {
  std::set<std::string_view> ids;
  for (const DirectoryEntry& entry : directory.entries) {
    if (entry.id.empty() || entry.id == "." || entry.id == ".." || entry.id.find('/') != std::string::npos) {
      // TRANSLATORS: why the program leaves a document to djvused; "its" is
      // the document's; %s is an id such as "./p1.djvu" in quotes.
      return format_message(tr("its directory gives a file the id %s, which djvused reads as a path"),
                            {shown(entry.id)});
    }
    if (!ids.insert(entry.id).second) {
      // TRANSLATORS: why the program leaves a document to djvused; "its" is
      // the document's; %s is an id such as "p0001.djvu" in quotes.
      return format_message(tr("its directory gives two files the id %s"), {shown(entry.id)});
    }
  }
  return "";
}

// Why the header of a chunk in a page leaves the document to djvused:
// cut short, without a chunk's name, or a group's; empty where it does not.
std::string why_not_read(const std::optional<std::string>& header) {
  // TRANSLATORS: why the program leaves a document to djvused.
  if (!header) return tr("a chunk of a page is cut short");
  const std::string_view name = std::string_view(*header).substr(0, 4);
  // TRANSLATORS: why the program leaves a document to djvused.
  if (!is_chunk_name(name)) return tr("a chunk of a page has no chunk's name");
  // TRANSLATORS: why the program leaves a document to djvused.
  if (is_group_name(name)) return tr("a page holds a chunk that djvused reads as a group of chunks");
  return "";
}

// The directory of a FORM:DJVM that ends at form_end: its DIRM chunk, first
// in the FORM, as read_directory reads it, and where that chunk ends;
// nothing, with why, where it is not there or does not add up.
std::optional<Directory> directory_of(const DjvuDocument::ReadAt& read_at, std::uint64_t form_end,
                                      std::string& why, bool& refused, std::uint64_t& directory_end) {
  constexpr std::uint64_t kDirectoryAt = 24;  // "AT&T", the FORM's header, "DJVM", DIRM's header
  const std::optional<std::string> chunk_header = read_exactly(read_at, "", 16, 8);
  const std::uint64_t directory_size =
      chunk_header ? read_big_endian(std::string_view(*chunk_header).substr(4)) : 0;
  const std::optional<std::string> chunk = chunk_header && chunk_header->compare(0, 4, "DIRM") == 0 &&
                                                   directory_size <= kMaxDirectorySize &&
                                                   kDirectoryAt + directory_size <= form_end
                                               ? read_exactly(read_at, "", kDirectoryAt, directory_size)
                                               : std::nullopt;
  if (!chunk) {
    // TRANSLATORS: why the program leaves a document to djvused; "its" is the
    // document's.
    why = tr("its directory is not where it should be");
    return std::nullopt;
  }
  directory_end = kDirectoryAt + directory_size;
  return read_directory(*chunk, why, &refused);
}

}  // namespace

bool DjvuDocument::append_chunks(const ReadAt& read_at, std::string& out, Buffers& buffers) const {
  buffers.included.assign(shared_.size(), false);
  // The lists of chunks being copied, as places in buffers.bytes: the
  // page's first, then each file included on the way down, its bytes
  // appended after those of the file that includes it and dropped once
  // copied. What is kept is then no more than what one page is made of.
  struct List {
    std::size_t begin;  // of the file's bytes
    IffChunkWalk chunks;
  };
  const auto list_of = [&buffers](std::size_t begin, std::size_t chunks_at) {
    return List{begin, IffChunkWalk(chunks_at, buffers.bytes.size(), IffChunkWalk::AtSizeZero::kStop)};
  };
  std::vector<List> lists{list_of(0, kMagic.size() + 12)};
  bool padded = false;
  while (!lists.empty()) {
    List& list = lists.back();
    IffChunk header{};
    const IffChunkWalk::Step step = list.chunks.next(buffers.bytes, header);
    if (step == IffChunkWalk::Step::kEnd) {
      buffers.bytes.resize(list.begin);
      lists.pop_back();
      continue;
    }
    if (step != IffChunkWalk::Step::kChunk) return false;
    const std::string_view chunk =
        std::string_view(buffers.bytes)
            .substr(static_cast<std::size_t>(header.offset), kIffChunkHeaderSize + std::size_t{header.size});
    if (header.id != "INCL") {
      out.append(chunk);
      padded = header.size % 2 != 0;
      if (padded) out += '\0';
      continue;
    }
    const auto shared = shared_by_id_.find(std::string(chunk.substr(kIffChunkHeaderSize)));
    if (shared == shared_by_id_.end()) return false;
    if (buffers.included[shared->second]) continue;
    buffers.included[shared->second] = true;
    const Component& component = shared_[shared->second];
    const std::size_t begin = buffers.bytes.size();
    if (!read_exactly(read_at, component.file, component.offset,
                      kIffChunkHeaderSize + std::uint64_t{component.size}, buffers.bytes) ||
        buffers.bytes.compare(begin, 4, "FORM") != 0 || buffers.bytes.compare(begin + 8, 4, "DJVI") != 0)
      return false;
    lists.push_back(list_of(begin, begin + 12));
  }
  // The last chunk's pad is no part of the page.
  if (padded) out.pop_back();
  return true;
}

std::string DjvuDocument::check_page(const ReadAt& read_at, const Component& page,
                                     std::vector<Checked>& checked, bool& in_circle) const {
  // A component being checked: its chunks from `at` on, read whole where
  // it is of ordinary size, else a chunk at a time, which says which part
  // is at fault where it cannot be read.
  struct Walk {
    const Component* component;
    std::size_t shared;  // its index in shared_, or none for the page
    std::optional<std::string> whole;
    IffChunkWalk chunks;
  };
  constexpr std::size_t kPage = static_cast<std::size_t>(-1);
  const auto start = [&read_at](const Component& component, std::size_t shared) {
    const std::uint64_t size = kIffChunkHeaderSize + std::uint64_t{component.size};
    return Walk{
        &component, shared,
        size <= kReadAtOnceUpTo ? read_exactly(read_at, component.file, component.offset, size)
                                : std::nullopt,
        IffChunkWalk(component.offset + 12, component.offset + size, IffChunkWalk::AtSizeZero::kStop)};
  };
  const auto bytes_at = [&read_at](const Walk& walk, std::uint64_t at, std::uint64_t size) {
    if (!walk.whole) return read_exactly(read_at, walk.component->file, at, size);
    return std::optional(walk.whole->substr(static_cast<std::size_t>(at - walk.component->offset),
                                            static_cast<std::size_t>(size)));
  };
  std::vector<Walk> walks;
  walks.push_back(start(page, kPage));
  while (!walks.empty()) {
    Walk& walk = walks.back();
    IffChunkWalk::Step step = walk.chunks.look();
    if (step == IffChunkWalk::Step::kEnd) {
      if (walk.shared != kPage) checked[walk.shared] = Checked::kDone;
      walks.pop_back();
      continue;
    }
    const std::optional<std::string> header = step == IffChunkWalk::Step::kChunk
                                                  ? bytes_at(walk, walk.chunks.at(), kIffChunkHeaderSize)
                                                  : std::nullopt;
    if (std::string why = why_not_read(header); !why.empty()) return why;
    IffChunk chunk{};
    // djvused reads no further than a chunk of size 0.
    step = walk.chunks.take(*header, chunk);
    // TRANSLATORS: why the program leaves a document to djvused.
    if (step == IffChunkWalk::Step::kTooLarge) return tr("a chunk of a page is larger than the page");
    if (step != IffChunkWalk::Step::kChunk || chunk.id != "INCL") continue;
    // No id the directory holds is longer; a longer one is not read.
    const std::optional<std::string> id =
        chunk.size <= kMaxIdSize ? bytes_at(walk, chunk.data(), chunk.size) : std::nullopt;
    const auto shared = id ? shared_by_id_.find(*id) : shared_by_id_.end();
    // TRANSLATORS: why the program leaves a document to djvused; "its" is the
    // document's.
    if (shared == shared_by_id_.end()) return tr("a page includes a file that its directory does not list");
    switch (checked[shared->second]) {
      case Checked::kDone:
        break;
      case Checked::kUnderway:
        // A file that includes itself: the page holds it already, and
        // djvused drops the include, as the page's writing does.
        if (shared->second == walk.shared) break;
        [[fallthrough]];
      case Checked::kInCircle:
        // Files that include each other in a circle, on which djvused
        // crashes; each file on the way there leads to it.
        for (const Walk& on_the_way : walks) {
          if (on_the_way.shared != kPage) checked[on_the_way.shared] = Checked::kInCircle;
        }
        in_circle = true;
        return "";
      case Checked::kNot:
        checked[shared->second] = Checked::kUnderway;
        walks.push_back(start(shared_[shared->second], shared->second));
        break;
    }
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
    // djvused opens each file by its id.
    if (entry.name != entry.id) {
      // TRANSLATORS: why the program leaves a document to djvused; %s is the
      // name of a file beside the document that is part of it.
      return format_message(tr("its directory names its file %s, which djvused opens by another name"),
                            {entry.name});
    }
    std::string head;
    if (!read_at(entry.name, 0, 16, head)) {
      // TRANSLATORS: why the program leaves a document to djvused; %s is the
      // name of a file beside the document that is part of it.
      return format_message(tr("its file %s cannot be read"), {entry.name});
    }
    // minidjvu writes the files without "AT&T" before their FORM, and
    // djvused reads them so.
    const std::size_t form_at = head.starts_with(kMagic) ? kMagic.size() : 0;
    // TRANSLATORS: why the program leaves a document to djvused; %s is the
    // name of a file beside the document that is part of it.
    if (head.size() < form_at + 12) return format_message(tr("its file %s is cut short"), {entry.name});
    const std::uint32_t size = read_big_endian(std::string_view(head).substr(form_at + 4));
    if (head.compare(form_at, 4, "FORM") != 0 || size < 4 || (entry.size != 0 && size + 8 != entry.size) ||
        head.compare(form_at + 8, 4, kind_of_form(entry.kind)) != 0)
      // TRANSLATORS: why the program leaves a document to djvused; %s is the
      // name of a file beside the document that is part of it.
      return format_message(tr("its directory does not add up with its file %s"), {entry.name});
    if (!read_exactly(read_at, entry.name, form_at + 8 + std::uint64_t{size} - 1, 1))
      return format_message(tr("its file %s is cut short"), {entry.name});
    add_component(entry, {entry.name, form_at, size, entry.title});
  }
  return "";
}

std::optional<DjvuDocument> DjvuDocument::read(const ReadAt& read_at, std::string& why, NotRead* not_read) {
  bool refused = false;
  std::optional<DjvuDocument> document = read_structure(read_at, why, refused);
  if (not_read) *not_read = refused ? NotRead::kRefused : NotRead::kLeftToDjvused;
  return document;
}

std::optional<std::int32_t> DjvuDocument::listed_pages(const ReadAt& read_at) {
  const std::optional<std::string> header = read_exactly(read_at, "", 0, 16);
  if (!header || header->compare(0, 8, "AT&TFORM") != 0 || header->compare(12, 4, "DJVM") != 0)
    return std::nullopt;
  const std::uint64_t form_end =
      kMagic.size() + 8 + std::uint64_t{read_big_endian(std::string_view(*header).substr(8))};
  std::string why;
  bool refused = false;
  std::uint64_t directory_end = 0;
  const std::optional<Directory> directory = directory_of(read_at, form_end, why, refused, directory_end);
  if (!directory) return std::nullopt;
  return static_cast<std::int32_t>(
      std::count_if(directory->entries.begin(), directory->entries.end(),
                    [](const DirectoryEntry& entry) { return entry.kind == DirectoryEntry::Kind::kPage; }));
}

std::optional<DjvuDocument> DjvuDocument::read_structure(const ReadAt& read_at, std::string& why,
                                                         bool& refused) {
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
    // djvused finds no page in a FORM:DJVU whose list of chunks it reads
    // as empty.
    const std::optional<std::string> first = read_exactly(read_at, "", 16, kIffChunkHeaderSize);
    if (why.empty() && (form_size < 4 + kIffChunkHeaderSize || !first || read_big_endian(*first, 4) == 0)) {
      // TRANSLATORS: why the program leaves a one-page document to djvused.
      why = tr("its page holds no chunk that djvused reads");
    }
  } else if (head.substr(12, 4) != "DJVM") {
    why = tr("it is not a DjVu document of a kind the program reads");
  } else {
    std::uint64_t directory_end = 0;
    const std::optional<Directory> directory = directory_of(read_at, form_end, why, refused, directory_end);
    if (!directory) return std::nullopt;
    why = ids_read_otherwise(*directory);
    if (!why.empty()) return std::nullopt;
    why = directory->bundled ? document.read_bundled(read_at, *directory, directory_end, form_end)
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
  std::vector<Checked> checked(document.shared_.size(), Checked::kNot);
  document.in_circle_.assign(document.pages_.size(), false);
  for (std::size_t page = 0; page < document.pages_.size() && why.empty(); ++page) {
    bool in_circle = false;
    why = document.check_page(read_at, document.pages_[page], checked, in_circle);
    document.in_circle_[page] = in_circle;
  }
  if (!why.empty()) return std::nullopt;
  return document;
}

bool DjvuDocument::page(const ReadAt& read_at, std::int32_t page, std::string& page_bytes,
                        Buffers& buffers) const {
  if (page < 1 || page > page_count()) return false;
  const Component& component = pages_[static_cast<std::size_t>(page) - 1];
  // Read after "AT&T", where most pages' chunks then stay: those that
  // include nothing.
  page_bytes.assign(kMagic);
  if (!read_exactly(read_at, component.file, component.offset,
                    kIffChunkHeaderSize + std::uint64_t{component.size}, page_bytes))
    return false;
  constexpr std::size_t kChunksAt = 16;  // "AT&T", FORM's header and "DJVU"
  if (page_bytes.compare(4, 4, "FORM") != 0 || read_big_endian(page_bytes, 8) != component.size ||
      page_bytes.compare(12, 4, "DJVU") != 0)
    return false;
  std::size_t end = kChunksAt;  // of the last chunk, without its pad
  IffChunkWalk chunks(kChunksAt, page_bytes.size(), IffChunkWalk::AtSizeZero::kStop);
  IffChunk chunk{};
  for (IffChunkWalk::Step step; (step = chunks.next(page_bytes, chunk)) != IffChunkWalk::Step::kEnd;) {
    if (step != IffChunkWalk::Step::kChunk) return false;
    if (chunk.id == "INCL") {
      // Chunks of the files included come in place of the INCL chunks.
      buffers.bytes.swap(page_bytes);
      page_bytes.assign("AT&TFORM\0\0\0\0DJVU", kChunksAt);
      if (!append_chunks(read_at, page_bytes, buffers)) return false;
      end = page_bytes.size();
      break;
    }
    end = static_cast<std::size_t>(chunk.end());
    // The pad between chunks is 0, as djvused writes it.
    if (chunk.size % 2 != 0 && end < page_bytes.size()) page_bytes[end] = '\0';
  }
  if (end - 12 > std::numeric_limits<std::uint32_t>::max()) return false;
  page_bytes.resize(end);
  page_bytes.replace(8, 4, big_endian_bytes(static_cast<std::uint32_t>(end - 12)));
  return true;
}

std::optional<std::string> DjvuDocument::page(const ReadAt& read_at, std::int32_t page) const {
  std::string page_bytes;
  Buffers buffers;
  if (!this->page(read_at, page, page_bytes, buffers)) return std::nullopt;
  return page_bytes;
}

bool DjvuDocument::includes_a_circle(std::int32_t page) const {
  return page >= 1 && page <= page_count() && in_circle_[static_cast<std::size_t>(page) - 1];
}

std::vector<std::string> DjvuDocument::titles() const {
  std::vector<std::string> titles;
  for (const Component& page : pages_) titles.push_back(page.title);
  return titles;
}
