#include "fake_split_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "paths.h"

std::string whole_page_bytes() {
  // AT&T, FORM of 18 bytes: DJVU and an INFO chunk of 6.
  return std::string(
      "AT&TFORM\0\0\0\x12"
      "DJVUINFO\0\0\0\x06"
      "abcdef",
      30);
}

std::string fake_document(int pages) { return "fake document of " + std::to_string(pages) + " pages"; }

void FakeFileSystem::add_folder(const std::string& path) {
  if (path.empty() || path == "/" || has(path)) return;
  add_folder(parent_path(path));
  entries[path] = {true, ""};
}

void FakeFileSystem::add_file(const std::string& path, const std::string& contents) {
  add_folder(parent_path(path));
  entries[path] = {false, contents};
}

std::vector<std::string> FakeFileSystem::below(const std::string& folder) const {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : entries) {
    if (path == folder || path.rfind(folder + "/", 0) == 0 || path.rfind(folder + "\\", 0) == 0) {
      paths.push_back(path);
    }
  }
  return paths;
}

bool FakeFileSystem::refused(const std::string& call, const std::string& path) {
  calls.push_back(call + " " + path);
  return refuse && refuse(calls.back());
}

bool FakeFileSystem::parent_is_folder(const std::string& path) const {
  const std::string parent = parent_path(path);
  if (parent == "/" || parent.empty()) return true;
  const auto entry = entries.find(parent);
  return entry != entries.end() && entry->second.folder;
}

FileSystem::Kind FakeFileSystem::kind_of(const std::string& path) {
  if (refused("kind_of", path)) return Kind::kOther;
  if (path == "/") return Kind::kFolder;
  const auto entry = entries.find(path);
  if (entry == entries.end()) return Kind::kMissing;
  return entry->second.folder ? Kind::kFolder : Kind::kFile;
}

bool FakeFileSystem::make_folder(const std::string& path) {
  if (refused("make_folder", path) || has(path) || !parent_is_folder(path)) return false;
  entries[path] = {true, ""};
  return true;
}

std::optional<std::vector<std::string>> FakeFileSystem::list_folder(const std::string& path) {
  if (refused("list_folder", path)) return std::nullopt;
  const auto folder = entries.find(path);
  if (path != "/" && (folder == entries.end() || !folder->second.folder)) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [entry_path, entry] : entries) {
    if (parent_path(entry_path) == path) names.push_back(file_name_of(entry_path));
  }
  return names;
}

bool FakeFileSystem::remove_file(const std::string& path) {
  const auto entry = entries.find(path);
  if (refused("remove_file", path) || entry == entries.end() || entry->second.folder) return false;
  if (free_space) *free_space += entry->second.contents.size();
  entries.erase(entry);
  return true;
}

bool FakeFileSystem::remove_folder(const std::string& path) {
  const auto entry = entries.find(path);
  if (refused("remove_folder", path) || entry == entries.end() || !entry->second.folder) return false;
  if (below(path).size() != 1) return false;
  entries.erase(entry);
  return true;
}

std::optional<std::string> FakeFileSystem::read_file(const std::string& path, std::size_t max_bytes) {
  const auto entry = entries.find(path);
  if (refused("read_file", path) || entry == entries.end() || entry->second.folder) return std::nullopt;
  return entry->second.contents.substr(0, max_bytes);
}

bool FakeFileSystem::write_file(const std::string& path, std::string_view contents) {
  const auto entry = entries.find(path);
  if (refused("write_file", path) || !parent_is_folder(path) ||
      (entry != entries.end() && entry->second.folder)) {
    return false;
  }
  if (entry != entries.end() && free_space) *free_space += entry->second.contents.size();
  std::size_t taken = contents.size();
  if (free_space) taken = std::min(taken, *free_space);
  entries[path] = {false, std::string(contents.substr(0, taken))};
  if (free_space) *free_space -= taken;
  return taken == contents.size();
}

bool FakeFileSystem::link_document(const std::string& document, const std::string& alias) {
  const auto entry = entries.find(document);
  if (refused("link_document", alias) || entry == entries.end() || entry->second.folder || has(alias) ||
      !parent_is_folder(alias)) {
    return false;
  }
  entries[alias] = entry->second;  // a link takes no space
  return true;
}

bool FakeFileSystem::move_file(const std::string& from, const std::string& to) {
  const auto entry = entries.find(from);
  if (refused("move_file", from) || entry == entries.end() || entry->second.folder || has(to) ||
      !parent_is_folder(to)) {
    return false;
  }
  entries[to] = entry->second;
  entries.erase(from);
  return true;
}

std::string FakeFileSystem::absolute_path(const std::string& path) {
  calls.push_back("absolute_path " + path);
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return path;
  return join_path(current_folder, path);
}

std::optional<int> FakeProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& folder, const std::string& output_file) {
  const int number = next_number_++;
  started.push_back({program, arguments, folder, output_file});
  running_[number] = started.back();
  most_running_at_once = std::max(most_running_at_once, running_.size());
  return number;
}

std::optional<ProcessEnd> FakeProcesses::wait_for_one(std::chrono::milliseconds) {
  if (interrupt_at_wait != 0 && ++waits_ >= interrupt_at_wait) {
    interrupted_ = true;
    return std::nullopt;
  }
  if (running_.empty()) return std::nullopt;
  const auto process = running_.begin();
  const Started ran = process->second;
  const int number = process->first;
  const std::optional<int> exit_code = run_djvused ? run_djvused(ran) : default_djvused(ran);
  if (!exit_code) return std::nullopt;
  running_.erase(number);
  return ProcessEnd{number, *exit_code};
}

void FakeProcesses::stop_all() {
  stopped = true;
  running_.clear();
}

void FakeProcesses::end_as_interrupted() { std::abort(); }

int FakeProcesses::default_djvused(const Started& process) {
  const auto in_folder = [&process](const std::string& name) {
    return name.find_first_of(kPathSeparators) == 0 || (name.size() > 1 && name[1] == ':')
               ? name
               : join_path(process.folder, name);
  };
  const std::string output = join_path(process.folder, process.output_file);
  const std::vector<std::string>& words = process.arguments;
  const std::string document = words.size() == 3 && words[0] == "-e" ? words[2]
                               : words.empty()                       ? ""
                                                                     : words[0];
  const std::optional<std::string> contents = files_.read_file(in_folder(document), SIZE_MAX);
  int pages = 0;
  if (!contents || std::sscanf(contents->c_str(), "fake document of %d pages", &pages) != 1) {
    files_.write_file(output, "*** Cannot open '" + document + "'.\n");
    return 10;
  }
  if (words[0] == "-e") {
    files_.write_file(output, std::to_string(pages) + "\n");
    return 0;
  }
  // The split: saves each page the script names, whatever its writes give,
  // and reports success, as djvused does.
  const std::optional<std::string> script = files_.read_file(in_folder(words[2]), SIZE_MAX);
  std::istringstream lines(script.value_or(""));
  std::string line;
  std::string saved;
  while (std::getline(lines, line)) {
    const std::string command = "save-page-with  ";
    if (line.rfind(command, 0) != 0) continue;
    std::string name = line.substr(command.size());
    if (!name.empty() && name.back() == '\r') name.pop_back();
    std::replace(name.begin(), name.end(), '/', kPathSeparators[0]);
    files_.write_file(in_folder(name), whole_page_bytes());
  }
  files_.write_file(output, "");
  return 0;
}
