#include "platform/fake_split_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/paths.h"

// The length is passed because the zero bytes inside the text would end a C-string constructor
// early.
std::string whole_page_bytes() {
  // AT&T, FORM of 18 bytes: DJVU and an INFO chunk of 6.
  return std::string(
      "AT&TFORM\0\0\0\x12"
      "DJVUINFO\0\0\0\x06"
      "abcdef",
      30);
}

namespace {

// What the fake djvused reads for its count.
std::string fake_pages_text(int pages) { return "fake document of " + std::to_string(pages) + " pages"; }

}  // namespace

// Header bytes 25 and 26 hold files as a big-endian 16-bit number, the place where fake_listing
// reads it back, so only counts up to 65535 survive. The page text after the header is what
// default_djvused scans for its count.
std::string fake_document(int pages, int files) {
  // A bundled document's header: its directory lists the files, of which
  // the pages are some.
  std::string header("AT&TFORM\0\0\0\0DJVMDIRM\0\0\0\0\x81", 25);
  header += static_cast<char>(files >> 8);
  header += static_cast<char>(files & 0xFF);
  return header + fake_pages_text(pages);
}

namespace {

// Each pair of hex digits becomes one byte.
std::string bytes_of_hex(const char* hex) {
  std::string bytes;
  for (std::size_t at = 0; hex[at] != '\0'; at += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex + at, 2), nullptr, 16));
  return bytes;
}

}  // namespace

std::string fake_readable_document() {
  // djvm -c of three files that each hold whole_page_bytes().
  static const char kHex[] =
      "41542654464f524d00000084444a564d4449524d0000002a8100030000004200"
      "00005c00000076ffffd7bf8a1fe59c57e499ef5b3282281364e622d9e623a572"
      "cee7464f524d00000012444a5655494e464f00000006616263646566464f524d"
      "00000012444a5655494e464f00000006616263646566464f524d00000012444a"
      "5655494e464f00000006616263646566";
  return bytes_of_hex(kHex);
}

std::string fake_indirect_index_for_djvused() {
  // The length is given explicitly because the text holds zero bytes.
  return std::string(
      "AT&TFORM\0\0\0\x20"
      "DJVMDIRM\0\0\0\x05\x01",
      25);
}

std::string fake_indirect_index() {
  // djvmcvt -i of fake_readable_document(): b-1.djvu to b-3.djvu beside it.
  static const char kHex[] =
      "41542654464f524d0000002a444a564d4449524d0000001e010003ffffd7bf8a1fe59c57e499ef5b3282281364e622d9e623"
      "a572cee7";
  return bytes_of_hex(kHex);
}

std::string fake_document_of_no_known_kind(int pages) {
  // With no "AT&T" in front, fake_listing never lists a shared dictionary, yet default_djvused
  // still finds the page count.
  return std::string("FORM\0\0\0\0DJVM", 12) + fake_pages_text(pages);
}

// Its three pages' FORMs lie past its end.
std::string fake_damaged_document() { return fake_readable_document().substr(0, 100); }

namespace {

// Goes before each title, so an empty title is still a mark of its own.
constexpr char kTitleMark = '\x1e';

// The titles that fake_titled_document gave the document, "" for a page
// with none.
std::vector<std::string> fake_titles(const std::string& contents, int pages) {
  // Pages beyond the titles found keep "". The list starts 8 bytes past its find: the 7 characters
  // of "\ntitles" and the mark. For titles {"A", ""}, the first title ends at the second mark; the
  // next search finds none, and min pins both ends at the size, giving "".
  std::vector<std::string> titles(static_cast<std::size_t>(pages));
  const std::size_t list = contents.find(std::string("\ntitles") + kTitleMark);
  if (list == std::string::npos) return titles;
  std::size_t at = list + 8;
  for (std::string& title : titles) {
    // min turns npos into the contents' end. at is also kept at or below the size, so substr never
    // starts past the end.
    const std::size_t end = std::min(contents.find(kTitleMark, at), contents.size());
    title = contents.substr(at, end - at);
    at = std::min(end + 1, contents.size());
  }
  return titles;
}

// What djvused prints for "ls": a line for each page, its title after its
// file's name where it has one, and a shared dictionary's line where the
// document has more files than pages.
std::string fake_listing(const std::string& contents, int pages) {
  const std::vector<std::string> titles = fake_titles(contents, pages);
  // The document is shared when its header's file count is above its page count; for example,
  // fake_document(2, 3) gives 3 > 2.
  const bool shared =
      contents.size() > 26 && contents.compare(0, 8, "AT&TFORM") == 0 &&
      (static_cast<unsigned char>(contents[25]) << 8 | static_cast<unsigned char>(contents[26])) > pages;
  std::string listing;
  for (int page = 1; page <= pages; ++page) {
    char line[64];
    // Page 3 gives "   3 P       93  page-3.djvu": each page's size is 90 plus its number.
    std::snprintf(line, sizeof line, "%4d P %8d  page-%d.djvu", page, 90 + page, page);
    listing += line;
    const std::string& title = titles[static_cast<std::size_t>(page) - 1];
    if (!title.empty()) listing += " T=" + title;
    listing += '\n';
    // The dictionary line comes once, right after the first page's line.
    if (page == 1 && shared) listing += "     I      100  dict0001.iff\n";
  }
  return listing;
}

}  // namespace

std::string fake_titled_document(const std::vector<std::string>& titles) {
  // The page count text comes before the titles, so default_djvused's scan for it is not disturbed
  // by them.
  std::string document = fake_document(static_cast<int>(titles.size())) + "\ntitles";
  for (const std::string& title : titles) document += kTitleMark + title;
  return document;
}

void FakeFileSystem::add_folder(const std::string& path) {
  // Parents are made first, by recursion up to "" or "/". An existing path is kept as it is,
  // whether folder, file or link.
  if (path.empty() || path == "/" || has(path)) return;
  add_folder(parent_path(path));
  entries[path] = {true, "", "", false};
}

void FakeFileSystem::add_file(const std::string& path, const std::string& contents) {
  add_folder(parent_path(path));
  // Replaces any entry already at the path, making missing parent folders first.
  entries[path] = {false, contents, "", false};
}

void FakeFileSystem::add_link(const std::string& path, const std::string& target) {
  add_folder(parent_path(path));
  entries[path] = {false, "", target, false};
}

std::vector<std::string> FakeFileSystem::below(const std::string& folder) const {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : entries) {
    // Matching the folder plus a separator keeps "/ab" out of what lies below "/a".
    if (path == folder || path.rfind(folder + "/", 0) == 0 || path.rfind(folder + "\\", 0) == 0) {
      paths.push_back(path);
    }
  }
  return paths;
}

std::string FakeFileSystem::resolve(const std::string& path, bool follow_last) const {
  std::string resolved = path;
  // Each pass rewrites with the first link in map order that is either the whole path (only when
  // follow_last) or a prefix followed by a separator. With a link "/d" to "/real", "/d/x.djvu"
  // becomes "/real/x.djvu". After 16 passes a looping chain stops, returning the path reached so
  // far.
  for (int hops = 0; hops < 16; ++hops) {
    bool followed = false;
    for (const auto& [link, entry] : entries) {
      if (entry.link_to.empty()) continue;
      if (resolved == link && follow_last) {
        resolved = entry.link_to;
      } else if (resolved.size() > link.size() && resolved.compare(0, link.size(), link) == 0 &&
                 kPathSeparators.find(resolved[link.size()]) != std::string_view::npos) {
        resolved = entry.link_to + resolved.substr(link.size());
      } else {
        continue;
      }
      followed = true;
      break;
    }
    if (!followed) break;
  }
  return resolved;
}

bool FakeFileSystem::refused(const std::string& call, const std::string& path) {
  calls.push_back(call + " " + path);
  // The predicate sees the same "call path" text just logged, so a test can refuse one call on one
  // path.
  if (!refuse || !refuse(calls.back())) return false;
  error_ = "Input/output error";
  return true;
}

bool FakeFileSystem::failed(const std::string& why) {
  // Returns false so that a bool method can end with return failed(...) or with ok || failed(...).
  error_ = why;
  return false;
}

bool FakeFileSystem::parent_is_folder(const std::string& path) const {
  // The root, and the empty parent of a bare name, both count as folders.
  const std::string parent = resolve(parent_path(path), true);
  if (parent == "/" || parent.empty()) return true;
  const auto entry = entries.find(parent);
  return entry != entries.end() && entry->second.folder;
}

FileSystem::Kind FakeFileSystem::kind_of(const std::string& path) {
  // kUnreachable stands for a refused look. "/" is a folder though it has no entry.
  if (refused("kind_of", path)) return Kind::kUnreachable;
  const std::string resolved = resolve(path, true);
  if (resolved == "/") return Kind::kFolder;
  const auto entry = entries.find(resolved);
  if (entry == entries.end()) return Kind::kMissing;
  return entry->second.folder ? Kind::kFolder : Kind::kFile;
}

FileSystem::Kind FakeFileSystem::entry_kind(const std::string& path) {
  if (refused("entry_kind", path)) return Kind::kUnreachable;
  // The last part is not followed, so a link itself reports kLink.
  const std::string resolved = resolve(path, false);
  if (resolved == "/") return Kind::kFolder;
  const auto entry = entries.find(resolved);
  if (entry == entries.end()) return Kind::kMissing;
  if (!entry->second.link_to.empty()) return Kind::kLink;
  return entry->second.folder ? Kind::kFolder : Kind::kFile;
}

FileSystem::Made FakeFileSystem::free_for_new_entry(const std::string& path) {
  // Only checks, and sets error_ on failure; callers make the entry. A link already at the path
  // counts as taken.
  if (has(path)) {
    failed("File exists");
    return Made::kAlreadyThere;
  }
  if (path.empty() || !parent_is_folder(path)) {
    failed("No such file or directory");
    return Made::kFailed;
  }
  return Made::kMade;
}

FileSystem::Made FakeFileSystem::make_folder(const std::string& path) {
  if (refused("make_folder", path)) return Made::kFailed;
  // The last part is not followed, so a link there makes the result kAlreadyThere instead of a
  // folder made at its target.
  const std::string resolved = resolve(path, false);
  const Made free = free_for_new_entry(resolved);
  if (free == Made::kMade) entries[resolved] = {true, "", "", false};
  return free;
}

std::optional<std::vector<std::string>> FakeFileSystem::list_folder(const std::string& path) {
  if (refused("list_folder", path)) return std::nullopt;
  const std::string resolved = resolve(path, true);
  const auto folder = entries.find(resolved);
  if (resolved != "/" && (folder == entries.end() || !folder->second.folder)) {
    failed("Not a directory");
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& [entry_path, entry] : entries) {
    // Only direct children are listed, by comparing each path's parent with the folder.
    if (entry_path != "/" && parent_path(entry_path) == resolved) names.push_back(file_name_of(entry_path));
  }
  return names;
}

bool FakeFileSystem::erase_file(const std::string& path) {
  // Not logged or refusable on its own; remove_file_in does that before calling it. Erasing gives
  // the file's bytes back to free_space.
  const auto entry = entries.find(path);
  if (entry == entries.end()) return failed("No such file or directory");
  if (entry->second.folder) return failed("Is a directory");
  if (entry->second.locked)
    return failed("The process cannot access the file because another process has locked it");
  if (free_space) *free_space += entry->second.contents.size();
  entries.erase(entry);
  return true;
}

std::optional<std::string> FakeFileSystem::read_file(const std::string& path, std::size_t max_bytes) {
  if (refused("read_file", path)) return std::nullopt;
  const auto entry = entries.find(resolve(path, true));
  if (entry == entries.end() || entry->second.folder) {
    failed("No such file or directory");
    return std::nullopt;
  }
  // Files longer than max_bytes come back cut to it.
  return entry->second.contents.substr(0, max_bytes);
}

bool FakeFileSystem::write_file(const std::string& path, std::string_view contents) {
  return !refused("write_file", path) && store(resolve(path, true), contents);
}

FileSystem::Made FakeFileSystem::write_new_file(Folder folder, const std::string& name,
                                                std::string_view contents) {
  const std::string resolved = path_in(folder, name);
  if (refused("write_new_file", resolved)) return Made::kFailed;
  if (const Made free = free_for_new_entry(resolved); free != Made::kMade) return free;
  // As the system writes it, in steps that a run may be killed between:
  // the file is made empty, then takes part of its bytes, then the rest.
  const std::size_t half = contents.size() / 2;
  const bool written = store(resolved, "") && !refused("write_new_file made", resolved) &&
                       store(resolved, contents.substr(0, half)) &&
                       !refused("write_new_file part", resolved) && store(resolved, contents);
  // Read back, as the platforms do.
  if (written && (entries[resolved].contents == contents || failed("Input/output error"))) return Made::kMade;
  // The failure text is kept so that removing the partial file cannot replace it.
  const std::string why = error_;
  if (has(resolved)) {
    if (free_space) *free_space += entries[resolved].contents.size();
    entries.erase(resolved);  // made by this call, and cut short
  }
  error_ = why;
  return Made::kFailed;
}

bool FakeFileSystem::store(const std::string& path, std::string_view contents) {
  const auto entry = entries.find(path);
  // The parent check is done only after the entry lookup. Both the parent and the entry at the
  // path must pass the checks below before anything is stored.
  if (!parent_is_folder(path)) return failed("No such file or directory");
  if (entry != entries.end() && entry->second.folder) return failed("Is a directory");
  if (entry != entries.end() && entry->second.locked) return failed("locked by another process");
  // The old contents' size is given back before the new size is measured against free_space. With
  // 10 free, an old file of 4 and new contents of 20: 14 free, 14 taken, 0 left, and the call
  // fails.
  if (entry != entries.end() && free_space) *free_space += entry->second.contents.size();
  std::size_t taken = contents.size();
  if (free_space) taken = std::min(taken, *free_space);
  entries[path] = {false, std::string(contents.substr(0, taken)), "", false};
  // Any write makes the file not durable again until the next make_durable.
  durable.erase(path);
  // Flips the low bit of the last byte, so a read-back differs from what was written.
  if (changes_unseen.count(path) != 0 && taken > 0) entries[path].contents.back() ^= 1;
  if (free_space) *free_space -= taken;
  return taken == contents.size() || failed("No space left on device");
}

bool FakeFileSystem::link_document(const std::string& document, Folder folder, const std::string& alias) {
  const std::string resolved = path_in(folder, alias);
  if (refused("link_document", resolved)) return false;
  if (resolved.empty()) return failed("No such file or directory");
  const auto entry = entries.find(resolve(document, true));
  // The document is resolved through links, and the alias must be new in a folder that exists.
  if (entry == entries.end() || entry->second.folder || has(resolved) || !parent_is_folder(resolved)) {
    return failed("No such file or directory");
  }
  // The link points at the document's resolved path, so later moves of the original leave it
  // dangling.
  entries[resolved] = {false, "", entry->first, false};  // a link takes no space
  return true;
}

std::optional<FileSystem::Owner> FakeFileSystem::owner_of(Folder folder) {
  // Logs and asks refuse even when the handle is unknown, with an empty path, and only then fails.
  const auto held = open_folders_.find(folder);
  const std::string path = held == open_folders_.end() ? "" : path_of_id(held->second);
  if (refused("owner_of", path) || path.empty()) return std::nullopt;
  if (others_folders.count(path) != 0) return Owner::kAnotherUser;
  return shared_folders.count(path) != 0 ? Owner::kOthersMayWrite : Owner::kUser;
}

std::optional<FileSystem::Identity> FakeFileSystem::identity_of(std::intptr_t handle) {
  // The device is always 1, and the number is the entry's id. The root's kRootId of -1 becomes the
  // largest 64-bit value.
  if (const auto held = open_folders_.find(handle); held != open_folders_.end())
    return Identity{1, static_cast<std::uint64_t>(held->second)};
  if (const auto hold = holds_.find(handle); hold != holds_.end())
    return Identity{1, static_cast<std::uint64_t>(hold->second)};
  // A reader remembers a path and not a file. A file replaced at that path reports the new file's
  // id, and one removed reports failure.
  if (const auto reader = readers_.find(handle); reader != readers_.end() && has(reader->second))
    return Identity{1, static_cast<std::uint64_t>(id_of(entries[reader->second]))};
  failed("Bad file descriptor");
  return std::nullopt;
}

std::optional<FileSystem::Identity> FakeFileSystem::identity_in(Folder folder, const std::string& name) {
  // The name is taken as it is, with no links followed.
  const std::string path = path_in(folder, name);
  if (refused("identity_in", path)) return std::nullopt;
  if (path.empty() || !has(path)) {
    failed("No such file or directory");
    return std::nullopt;
  }
  return Identity{1, static_cast<std::uint64_t>(id_of(entries[path]))};
}

std::optional<FileSystem::Identity> FakeFileSystem::identity_at(const std::string& path) {
  // Links are followed before logging, so calls records the resolved path.
  const std::string resolved = resolve(path, true);
  if (refused("identity_at", resolved)) return std::nullopt;
  if (!has(resolved)) {
    failed("No such file or directory");
    return std::nullopt;
  }
  return Identity{1, static_cast<std::uint64_t>(id_of(entries[resolved]))};
}

std::string FakeFileSystem::absolute_path(const std::string& path) {
  calls.push_back("absolute_path " + path);
  // Only a leading separator makes a path absolute here; a drive letter does not.
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return path;
  return join_path(current_folder, path);
}

int FakeFileSystem::id_of(Entry& entry) {
  // Unique across file systems, so that entries copied from one to another
  // stay apart from the files made there.
  static std::atomic<int> next_id{1};
  if (entry.id == 0) entry.id = next_id++;
  return entry.id;
}

bool FakeFileSystem::lock(int id, Held& held) {
  // At most one hold per file id. Handles come from the same counter as open folders and readers,
  // so no two are equal.
  for (const auto& [hold, file] : holds_) {
    if (file == id) return false;
  }
  held = next_hold_++;
  holds_[held] = id;
  return true;
}

void FakeFileSystem::hold_elsewhere(const std::string& path) {
  Held held = 0;
  // entries.at throws when the path is missing. The handle is dropped, so only release_every_hold
  // ends this hold.
  lock(id_of(entries.at(path)), held);
}

void FakeFileSystem::release_every_hold() { holds_.clear(); }

// As the system does it, in two steps that another caller may come
// between: the file is made, then locked.
FileSystem::Made FakeFileSystem::make_held_file(Folder folder, const std::string& name,
                                                std::string_view contents, Held& held) {
  // The refuse predicate runs between steps and may change the entries. made() therefore checks
  // that the entry at the path still carries the id this call gave it.
  const std::string resolved = path_in(folder, name);
  if (refused("make_held_file", resolved)) return Made::kFailed;
  if (const Made free = free_for_new_entry(resolved); free != Made::kMade) return free;
  if (!store(resolved, "")) return Made::kFailed;
  const int id = id_of(entries[resolved]);
  const auto made = [&] {
    const auto entry = entries.find(resolved);
    return entry != entries.end() && entry->second.id == id;
  };
  // A refused lock removes the file made just before, when it is still this call's file.
  if (refused("lock", resolved)) {
    if (made()) entries.erase(resolved);
    return Made::kNotLocked;
  }
  // Taken by another caller in between, and perhaps done with and removed.
  if (!lock(id, held) || !made()) {
    if (made() || holds_.count(held) != 0) release(held);
    failed("Resource temporarily unavailable");
    return Made::kAlreadyThere;
  }
  // The contents go through the hold, so the file keeps its id.
  if (!rewrite_held_file(held, contents)) {
    const std::string why = error_;
    if (made()) {
      if (free_space) *free_space += entries[resolved].contents.size();
      entries.erase(resolved);  // made by this call, and cut short
    }
    release(held);
    error_ = why;
    return Made::kFailed;
  }
  return Made::kMade;
}

// Opens, then locks: the file may be moved, replaced or removed in between.
FileSystem::Hold FakeFileSystem::hold_file(Folder folder, const std::string& name, Held& held) {
  // Names are not resolved, and a link is reported as kNotAFile rather than followed.
  const std::string path = path_in(folder, name);
  if (refused("hold_file", path)) return Hold::kFailed;
  const auto entry = entries.find(path);
  if (entry == entries.end()) {
    failed("No such file or directory");
    return Hold::kMissing;
  }
  if (entry->second.folder || !entry->second.link_to.empty()) return Hold::kNotAFile;
  // The id is given before the "lock" refusal point, so the file can be told apart from a
  // replacement made there.
  const int id = id_of(entry->second);
  if (refused("lock", path)) return Hold::kNotLocked;
  if (!lock(id, held)) {
    failed("Resource temporarily unavailable");
    return Hold::kHeldElsewhere;
  }
  return Hold::kHeld;
}

bool FakeFileSystem::is_held_at(Held held, Folder folder, const std::string& name) {
  const std::string path = path_in(folder, name);
  if (refused("is_held_at", path)) return false;
  const auto entry = entries.find(path);
  // True only when the file now at the name is the very one the hold locks; a file never
  // identified has id 0 and matches no hold.
  if (entry != entries.end() && entry->second.id != 0 && entry->second.link_to.empty() &&
      !entry->second.folder && holds_.count(held) != 0 && holds_[held] == entry->second.id)
    return true;
  return failed("Stale file handle");
}

bool FakeFileSystem::rewrite_held_file(Held held, std::string_view contents) {
  const auto hold = holds_.find(held);
  // Scans for the entry with the held id, so it writes to the file wherever it now lies. The
  // entry's id is kept, unlike a store through a path.
  for (auto& [path, entry] : entries) {
    if (hold == holds_.end() || entry.id != hold->second) continue;
    if (refused("rewrite_held_file", path)) return false;
    if (free_space) *free_space += entry.contents.size();
    std::size_t taken = contents.size();
    if (free_space) taken = std::min(taken, *free_space);
    entry.contents = std::string(contents.substr(0, taken));
    if (free_space) *free_space -= taken;
    return taken == contents.size() || failed("No space left on device");
  }
  // Also reached when the held file has no entry any more.
  return failed("Bad file descriptor");
}

bool FakeFileSystem::remove_held_file(Held held, Folder folder, const std::string& name) {
  const std::string path = path_in(folder, name);
  // The id is read before any release, while the hold still maps to it.
  const int id = holds_.count(held) != 0 ? holds_[held] : 0;
  // As Windows must: let go, then remove, unless another has taken it since.
  if (lets_go_before_removing) release(held);
  if (refused("remove_held_file", path)) {
    release(held);
    return false;
  }
  if (lets_go_before_removing) {
    // In the window after letting go, another hold on the same file stops the removal.
    for (const auto& [hold, file] : holds_) {
      if (file == id) return failed("The process cannot access the file because it is being used");
    }
  }
  const auto entry = entries.find(path);
  // A name already gone counts as removed.
  bool removed = entry == entries.end();  // gone already
  // Only the held file itself is removed: not a link, not a replacement with another id, and not a
  // locked one.
  if (!removed && entry->second.link_to.empty() && entry->second.id == id && !entry->second.locked) {
    if (free_space) *free_space += entry->second.contents.size();
    entries.erase(entry);
    removed = true;
  }
  // The hold ends whatever the outcome.
  release(held);
  return removed || failed("could not remove it");
}

void FakeFileSystem::release(Held held) { holds_.erase(held); }

namespace {

// The root folder, which always exists and is no entry.
constexpr int kRootId = -1;
bool is_root(const std::string& path) { return path == "/" || path == "\\"; }

}  // namespace

std::string FakeFileSystem::path_of_id(int id) const {
  // Finds the path by scanning for the id. A folder renamed after being opened is found at its new
  // path, and one removed gives "".
  if (id == kRootId) return "/";
  for (const auto& [path, entry] : entries) {
    if (entry.id == id) return path;
  }
  return "";
}

std::string FakeFileSystem::path_in(Folder folder, const std::string& name) const {
  const auto held = open_folders_.find(folder);
  const std::string path = held == open_folders_.end() ? "" : path_of_id(held->second);
  // An unknown handle, or one whose folder is gone, gives "", which the callers treat as failure.
  return path.empty() ? "" : join_path(path, name);
}

std::optional<FileSystem::Folder> FakeFileSystem::open_folder_at(const std::string& path) {
  // The root gets a handle mapped to kRootId, as it has no entry.
  if (is_root(path)) {
    const Folder folder = next_hold_++;
    open_folders_[folder] = kRootId;
    return folder;
  }
  const auto entry = entries.find(path);
  if (entry == entries.end()) {
    failed("No such file or directory");
    return std::nullopt;
  }
  // Links are refused, not followed, so a folder opened here is always a real folder entry.
  if (!entry->second.link_to.empty() || !entry->second.folder) {
    failed(entry->second.folder ? "Too many levels of symbolic links" : "Not a directory");
    return std::nullopt;
  }
  const Folder folder = next_hold_++;
  open_folders_[folder] = id_of(entry->second);
  return folder;
}

std::optional<FileSystem::Folder> FakeFileSystem::open_folder(const std::string& path) {
  if (refused("open_folder", path)) return std::nullopt;
  // All but the last part is resolved, so a link as the last part is refused by open_folder_at.
  return open_folder_at(resolve(path, false));
}

std::optional<FileSystem::Folder> FakeFileSystem::open_folder_in(Folder folder, const std::string& name) {
  const std::string path = path_in(folder, name);
  if (refused("open_folder_in", path)) return std::nullopt;
  // Nothing is resolved: the name must be a real folder in the held folder.
  return open_folder_at(path);
}

FileSystem::Made FakeFileSystem::make_folder_in(Folder folder, const std::string& name, Access access) {
  const std::string path = path_in(folder, name);
  if (refused("make_folder_in", path)) return Made::kFailed;
  const Made free = free_for_new_entry(path);
  if (free == Made::kMade) {
    entries[path] = {true, "", "", false};
    // Any other access is recorded in private_folders until give_usual_access takes it out.
    if (access != Access::kAsAnyNewFolder) private_folders.insert(path);
  }
  return free;
}

bool FakeFileSystem::give_usual_access(Folder folder) {
  const auto held = open_folders_.find(folder);
  const std::string path = held == open_folders_.end() ? "" : path_of_id(held->second);
  if (refused("give_usual_access", path)) return false;
  if (path.empty()) return failed("Bad file descriptor");
  private_folders.erase(path);
  return true;
}

bool FakeFileSystem::make_durable(Folder folder) {
  const auto held = open_folders_.find(folder);
  const std::string path = held == open_folders_.end() ? "" : path_of_id(held->second);
  if (refused("make_durable", path)) return false;
  if (path.empty()) return failed("Bad file descriptor");
  // Marks the folder and everything below it; store and rename_in clear these marks again.
  for (const std::string& below_it : below(path)) durable.insert(below_it);
  return true;
}

FileSystem::Kind FakeFileSystem::kind_in(Folder folder, const std::string& name) {
  const std::string path = path_in(folder, name);
  if (refused("kind_in", path)) return Kind::kUnreachable;
  const auto entry = entries.find(path);
  if (entry == entries.end()) return Kind::kMissing;
  if (!entry->second.link_to.empty()) return Kind::kLink;
  return entry->second.folder ? Kind::kFolder : Kind::kFile;
}

std::optional<std::vector<std::string>> FakeFileSystem::list_held_files(Folder folder) {
  const auto held_folder = open_folders_.find(folder);
  const std::string held = held_folder == open_folders_.end() ? "" : path_of_id(held_folder->second);
  // Logs "list_held_files" and then, through list_held, "list_held", so either can be refused.
  if (refused("list_held_files", held)) return std::nullopt;
  const std::optional<std::vector<std::string>> names = list_held(folder);
  if (!names) return std::nullopt;
  std::vector<std::string> files;
  for (const std::string& name : *names) {
    // The names come from existing entries, so operator[] finds each one rather than adding it.
    const Entry& entry = entries[join_path(held, name)];
    if (!entry.folder && entry.link_to.empty()) files.push_back(name);
  }
  return files;
}

std::optional<std::vector<std::string>> FakeFileSystem::list_held(Folder folder) {
  const auto held_folder = open_folders_.find(folder);
  const std::string held = held_folder == open_folders_.end() ? "" : path_of_id(held_folder->second);
  if (refused("list_held", held)) return std::nullopt;
  if (held.empty()) {
    failed("No such file or directory");
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& [entry_path, entry] : entries) {
    // Only direct children of the held folder are listed, not the folder itself.
    if (!held.empty() && entry_path != held && parent_path(entry_path) == held)
      names.push_back(file_name_of(entry_path));
  }
  return names;
}

std::optional<std::string> FakeFileSystem::read_file_in(Folder folder, const std::string& name,
                                                        std::size_t max_bytes) {
  const std::string path = path_in(folder, name);
  if (refused("read_file_in", path)) return std::nullopt;
  const auto entry = entries.find(path);
  // Links are refused here rather than followed.
  if (entry == entries.end() || entry->second.folder || !entry->second.link_to.empty()) {
    failed("No such file or directory");
    return std::nullopt;
  }
  return entry->second.contents.substr(0, max_bytes);
}

bool FakeFileSystem::move_file_between(Folder from, const std::string& name, Folder to) {
  const std::string source = path_in(from, name);
  const std::string target = path_in(to, name);
  if (refused("move_file_between", source)) return false;
  const auto entry = entries.find(source);
  if (entry == entries.end() || entry->second.folder || target.empty())
    return failed("No such file or directory");
  // An existing file at the target is replaced, but a folder or link there is not.
  if (has(target) && (entries[target].folder || !entries[target].link_to.empty()))
    return failed("File exists");
  // The entry is copied with its id, so holds and identities follow it to its new folder.
  const Entry moved = entry->second;
  entries.erase(entry);
  entries[target] = moved;
  return true;
}

std::optional<FileSystem::Reader> FakeFileSystem::open_to_read(const std::string& path) {
  const std::string resolved = resolve(path, true);
  if (refused("open_to_read", resolved)) return std::nullopt;
  const auto entry = entries.find(resolved);
  if (entry == entries.end() || entry->second.folder) {
    // Sets error_ directly; the failure is signalled by the empty return.
    error_ = "No such file or directory";
    return std::nullopt;
  }
  const Reader reader = next_hold_++;
  readers_[reader] = resolved;
  return reader;
}

std::optional<FileSystem::Reader> FakeFileSystem::open_to_read_in(Folder folder, const std::string& name) {
  const std::string path = path_in(folder, name);
  if (refused("open_to_read_in", path)) return std::nullopt;
  const auto entry = entries.find(path);
  if (path.empty() || entry == entries.end() || entry->second.folder || !entry->second.link_to.empty()) {
    failed("No such file or directory");
    return std::nullopt;
  }
  const Reader reader = next_hold_++;
  readers_[reader] = path;
  return reader;
}

bool FakeFileSystem::read_at(Reader reader, std::uint64_t offset, std::size_t size, std::string& into) {
  const auto open = readers_.find(reader);
  if (open == readers_.end() || refused("read_at", open->second) || !has(open->second)) {
    error_ = "Input/output error";
    return false;
  }
  const std::string& contents = entries[open->second].contents;
  // An offset at or past the end appends nothing and still succeeds, which is how the end of a
  // file shows. Bytes appended are capped by size and by the end of the file.
  if (offset < contents.size()) into.append(contents, static_cast<std::size_t>(offset), size);
  return true;
}

FileSystem::Made FakeFileSystem::rename_in(Folder folder, const std::string& from, const std::string& to) {
  const std::string source = path_in(folder, from);
  const std::string target = path_in(folder, to);
  if (refused("rename_in", source + " " + to)) return Made::kFailed;
  const auto entry = entries.find(source);
  // A locked source fails with "Permission denied".
  if (source.empty() || entry == entries.end() || entry->second.locked) {
    error_ = entry == entries.end() ? "No such file or directory" : "Permission denied";
    return Made::kFailed;
  }
  // An existing target is never replaced.
  if (has(target)) {
    error_ = "File exists";
    return Made::kAlreadyThere;
  }
  Entry moved = entry->second;
  entries.erase(entry);
  entries[target] = std::move(moved);
  // Both names lose their durable mark until the folder is made durable again.
  durable.erase(source);
  durable.erase(target);
  return Made::kMade;
}

bool FakeFileSystem::remove_file_in(Folder folder, const std::string& name) {
  const std::string path = path_in(folder, name);
  return !refused("remove_file_in", path) && erase_file(path);
}

bool FakeFileSystem::remove_folder_in(Folder folder, const std::string& name, const Identity& made) {
  const std::string path = path_in(folder, name);
  if (refused("remove_folder_in", path)) return false;
  const auto entry = entries.find(path);
  if (entry == entries.end() || !entry->second.folder || !entry->second.link_to.empty())
    return failed("Not a directory");
  // The folder must still be the one whose identity the caller recorded when making it.
  if (Identity{1, static_cast<std::uint64_t>(id_of(entry->second))} != made)
    return failed("Stale file handle");
  // below includes the folder itself, so 1 means empty.
  if (below(path).size() != 1) return failed("Directory not empty");
  entries.erase(entry);
  return true;
}

void FakeFileSystem::move_folder(const std::string& from, const std::string& to) {
  for (const std::string& path : below(from)) {
    // Extracting each node changes its key in place, keeping its Entry, id included, so open
    // handles follow the move. Moving "/a" to "/b" turns "/a/x" into "/b/x".
    auto node = entries.extract(path);
    node.key() = to + path.substr(from.size());
    entries.insert(std::move(node));
  }
}

std::optional<int> FakeProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& folder, std::optional<std::intptr_t> held_folder,
                                        std::string input) {
  if (start_fails) return std::nullopt;
  const int number = next_number_++;
  started.push_back({program, arguments, folder, std::move(input), held_folder.has_value()});
  // Numbers rise with each start, and running_ holds a copy of the record kept in started.
  running_[number] = started.back();
  most_running_at_once = std::max(most_running_at_once, running_.size());
  return number;
}

std::optional<int> FakeProcesses::start_work(Work work) {
  if (work_fails_to_start) return std::nullopt;
  const int number = next_number_++;
  ++work_started;
  // A work item is a Started with no program; wait_for_one tells it apart by its work.
  running_[number] = {"", {}, "", "", false, std::move(work)};
  most_running_at_once = std::max(most_running_at_once, running_.size());
  return number;
}

std::optional<ProcessEnd> FakeProcesses::wait_for_one(std::optional<std::chrono::milliseconds> timeout) {
  timeouts.push_back(timeout);
  // The interrupt_at_wait-th wait, and every one after it, ends with no process and sets
  // interrupted_.
  if (interrupt_at_wait != 0 && ++waits_ >= interrupt_at_wait) {
    interrupted_ = true;
    return std::nullopt;
  }
  if (running_.empty()) return std::nullopt;
  // Finishes running_.begin() at once, whatever the timeout, which is only recorded.
  const auto process = running_.begin();
  const Started ran = process->second;
  const int number = process->first;
  if (ran.work) {
    // The stop flag is never set, so the work always runs to its end, unless run_work takes its
    // place.
    const std::atomic<bool> stop{false};
    ProcessEnd end = run_work ? run_work(ran.work) : ran.work(stop);
    end.process = number;
    running_.erase(number);
    return end;
  }
  const std::optional<Ran> how = run_djvused ? run_djvused(ran) : default_djvused(ran);
  // A hook that returns no result leaves the process running, to finish at a later wait.
  if (!how) return std::nullopt;
  running_.erase(number);
  ProcessEnd end{number, how->exit_code, end_signal, how->output, how->errors};
  // end_signal applies to this one end only.
  end_signal.clear();
  return end;
}

void FakeProcesses::stop_all() {
  stopped = true;
  running_.clear();
}

void FakeProcesses::end_as_interrupted() { std::abort(); }

FakeProcesses::Ran FakeProcesses::default_djvused(const Started& process) {
  // A name starting with a separator, or with a drive letter and ':', is kept as given. Any other
  // is taken as relative to the run's folder.
  const auto in_folder = [&process](const std::string& name) {
    return name.find_first_of(kPathSeparators) == 0 || (name.size() > 1 && name[1] == ':')
               ? name
               : join_path(process.folder, name);
  };
  std::vector<std::string> words = process.arguments;
  if (!words.empty() && words[0] == "-u") words.erase(words.begin());
  // With an optional "-u" first, the arguments are either "-e", the commands and the document, or
  // the document alone with the commands on its input.
  const bool by_argument = words.size() == 3 && words[0] == "-e";
  const std::string document = by_argument ? words[2] : words.empty() ? "" : words[0];
  const std::optional<std::string> contents = files_.read_file(in_folder(document), SIZE_MAX);
  int pages = 0;
  const std::size_t text = contents ? contents->find("fake document of") : std::string::npos;
  // The document must hold the text "fake document of N pages"; otherwise the run ends with exit
  // code 10 and djvused's "Cannot open" error.
  if (text == std::string::npos ||
      std::sscanf(contents->c_str() + text, "fake document of %d pages", &pages) != 1) {
    return {10, "", "*** Cannot open '" + document + "'.\n"};
  }
  // Saves each page the commands name, whatever its writes give, and
  // reports success, as djvused does.
  std::string commands = by_argument ? words[1] : process.input;
  // The commands given as an argument are joined by "; ", and each becomes a line of its own.
  for (std::size_t at = 0; by_argument && (at = commands.find("; ", at)) != std::string::npos;)
    commands.replace(at, 2, "\n");
  std::istringstream lines(commands);
  std::string line;
  Ran ran;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "n") {
      ran.output += std::to_string(pages) + "\n";
    } else if (line == "ls") {
      ran.output += fake_listing(*contents, pages);
    } else if (line.rfind("select ", 0) == 0) {
      // A page past the count ends the run there with exit code 10, so no later command is run.
      if (std::atoi(line.c_str() + 7) > pages) {
        ran.exit_code = 10;
        ran.errors = "*** page \"" + line.substr(7) + "\" not found\n";
        return ran;
      }
    } else if (line.rfind("save-page-with  ", 0) == 0) {
      std::string name = line.substr(16);
      // The name is written with the platform's first separator in place of '/'.
      std::replace(name.begin(), name.end(), '/', kPathSeparators[0]);
      files_.write_file(in_folder(name), whole_page_bytes());
    }
  }
  return ran;
}

std::optional<std::vector<std::string>> FakeNamePatterns::names_matching(const std::string& argument) {
  // Every argument is logged in asked, even one that then fails.
  asked.push_back(argument);
  if (const auto why = unreadable.find(argument); why != unreadable.end()) {
    error_ = why->second;
    return std::nullopt;
  }
  if (const auto found = matches.find(argument); found != matches.end()) return found->second;
  // Without a set match, the argument stands for itself as the one name.
  return std::vector<std::string>{argument};
}
