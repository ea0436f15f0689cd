// libFuzzer target: the program's own reading of DjVu documents, on any
// bytes: the document, then files beside it, each after a line
// "\n#file NAME\n" (so an indirect document's files too). Where it takes a
// document, no file was read whose name leads out of its folder, no read
// asks for more than any page here holds, and each page it writes is the
// one a plain recursive reading of the same bytes makes of it, as djvused's
// save-page-with does: the page's chunks, each INCL replaced by the chunks
// of the file it names unless the page holds that file already, each list
// of chunks ended at a chunk of size 0, the pads 0, the last pad dropped.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "djvu/big_endian.h"
#include "djvu/djvu_directory.h"
#include "djvu/djvu_document.h"
#include "oracle.h"
#include "platform/paths.h"

namespace {

// The document ("") and the files beside it, by name.
std::map<std::string, std::string> files_of(const std::string& input) {
  constexpr std::string_view kMarker = "\n#file ";
  std::map<std::string, std::string> files;
  std::string name;
  for (std::size_t at = 0;;) {
    const std::size_t marker = input.find(kMarker, at);
    files.emplace(name, input.substr(at, marker == std::string::npos ? std::string::npos : marker - at));
    if (marker == std::string::npos) break;
    const std::size_t name_end = input.find('\n', marker + kMarker.size());
    if (name_end == std::string::npos) break;
    name = input.substr(marker + kMarker.size(), name_end - marker - kMarker.size());
    at = name_end + 1;
  }
  return files;
}

// Where each shared file lies, by id: its file and its FORM chunk's offset.
using SharedFiles = std::map<std::string, std::pair<std::string, std::size_t>>;

// A plain reading of the document's directory: its shared files by id,
// and each page's FORM chunk, in the directory's order (or the single
// page); no pages where the directory cannot be read.
struct PlainReading {
  SharedFiles shared;
  std::vector<std::string_view> forms;
};

PlainReading plain_reading_of(const std::map<std::string, std::string>& files) {
  PlainReading reading;
  const std::string& document = files.at("");
  if (document.size() >= 16 && document.compare(12, 4, "DJVU") == 0) {
    reading.forms.push_back(std::string_view(document).substr(4));
    return reading;
  }
  if (document.size() < 24 || document.compare(12, 8, "DJVMDIRM") != 0) return reading;
  std::string why;
  const std::optional<Directory> directory =
      read_directory(std::string_view(document).substr(24, read_big_endian(document, 20)), why);
  if (!directory) return reading;
  for (const DirectoryEntry& entry : directory->entries) {
    if (entry.kind == DirectoryEntry::Kind::kIncluded ||
        entry.kind == DirectoryEntry::Kind::kSharedAnnotations) {
      reading.shared[entry.id] = directory->bundled
                                     ? std::pair(std::string(), static_cast<std::size_t>(entry.offset))
                                     : std::pair(entry.name, std::size_t{4});
    } else if (entry.kind == DirectoryEntry::Kind::kPage) {
      const auto beside = files.find(entry.name);
      if (!directory->bundled && beside == files.end()) return {};
      const std::string& bytes = directory->bundled ? document : beside->second;
      const std::size_t at = directory->bundled ? static_cast<std::size_t>(entry.offset) : 4;
      reading.forms.push_back(std::string_view(bytes).substr(std::min(at, bytes.size())));
    }
  }
  return reading;
}

// Appends the chunks of this FORM chunk to out, each INCL replaced by the
// file it names unless the page holds it already; false where they do not
// add up.
bool append_plainly(const std::map<std::string, std::string>& files, const SharedFiles& shared,
                    std::string_view form, std::set<std::string>& held, std::string& out, bool& padded) {
  if (form.size() < 12) return false;
  const std::size_t end = 8 + std::size_t{read_big_endian(form, 4)};
  if (end > form.size()) return false;
  for (std::size_t at = 12; at < end;) {
    if (end - at < 8) return false;
    const std::size_t size = read_big_endian(form, at + 4);
    if (size == 0) break;
    if (size > end - at - 8) return false;
    const std::string_view chunk = form.substr(at, 8 + size);
    at += 8 + size + size % 2;
    if (chunk.substr(0, 4) != "INCL") {
      out += chunk;
      padded = size % 2 != 0;
      if (padded) out += '\0';
      continue;
    }
    const std::string id(chunk.substr(8));
    const auto file = shared.find(id);
    if (file == shared.end() || files.count(file->second.first) == 0) return false;
    if (!held.insert(id).second) continue;
    const std::string& bytes = files.at(file->second.first);
    if (file->second.second > bytes.size()) return false;
    if (!append_plainly(files, shared, std::string_view(bytes).substr(file->second.second), held, out,
                        padded))
      return false;
  }
  return true;
}

// The page of this FORM chunk, read plainly.
std::optional<std::string> page_read_plainly(const std::map<std::string, std::string>& files,
                                             const SharedFiles& shared, std::string_view form) {
  std::set<std::string> held;
  std::string chunks;
  bool padded = false;
  if (!append_plainly(files, shared, form, held, chunks, padded)) return std::nullopt;
  if (padded) chunks.pop_back();
  return "AT&TFORM" + big_endian_bytes(static_cast<std::uint32_t>(4 + chunks.size())) + "DJVU" + chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::map<std::string, std::string> files = files_of(input);
  const DjvuDocument::ReadAt read_at = [&files](const std::string& name, std::uint64_t offset,
                                                std::size_t length, std::string& into) {
    if (length > (1U << 26)) fail("a read larger than any page here");
    if (!name.empty() && !is_name_in_folder(name)) fail("a read of a file outside the document's folder");
    const auto file = files.find(name);
    if (file == files.end()) return false;
    if (offset < file->second.size()) into.append(file->second, static_cast<std::size_t>(offset), length);
    return true;
  };
  std::string why;
  const std::optional<DjvuDocument> document = DjvuDocument::read(read_at, why);
  if (!document) {
    if (why.empty()) fail("refused without a reason");
    return 0;
  }
  if (document->page_count() < 1 || static_cast<std::size_t>(document->page_count()) > input.size() / 12)
    fail("a page count the bytes cannot hold");
  const PlainReading plain = plain_reading_of(files);
  if (plain.forms.size() != static_cast<std::size_t>(document->page_count())) fail("another page count");
  std::string saved;
  DjvuDocument::Buffers buffers;
  for (std::int32_t page = 1; page <= document->page_count(); ++page) {
    // Such a page is never written: djvused crashes on it.
    if (document->includes_a_circle(page)) continue;
    if (!document->page(read_at, page, saved, buffers))
      fail("a page read at first that cannot be read again");
    if (saved.size() < 16 || saved.compare(0, 8, "AT&TFORM") != 0 || saved.compare(12, 4, "DJVU") != 0)
      fail("a page that is not AT&T and a FORM:DJVU chunk");
    if (read_big_endian(saved, 8) != saved.size() - 12) fail("a page whose size field is not its length");
    if (saved != page_read_plainly(files, plain.shared, plain.forms[static_cast<std::size_t>(page) - 1]))
      fail("a page other than a plain reading makes of it");
  }
  return 0;
}
