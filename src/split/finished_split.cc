#include "split/finished_split.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "tool/split_script_file.h"

std::optional<FinishedSplit> FinishedSplit::look(FileSystem& files, const std::string& path) {
  // DIR given as a link is the folder it leads to, as a claim takes it.
  const FileSystem::Kind entry = files.entry_kind(path);
  if (entry != FileSystem::Kind::kFolder && entry != FileSystem::Kind::kLink) return std::nullopt;
  const std::string folder_path = entry == FileSystem::Kind::kLink ? files.resolved_path(path) : path;
  const std::optional<FileSystem::Folder> folder = files.open_folder(folder_path);
  if (!folder) return std::nullopt;
  std::optional<FileSystem::Folder> output;
  std::optional<std::vector<std::string>> pages;
  const std::optional<std::vector<std::string>> names = files.list_held(*folder);
  const std::string script(kSplitScriptFileName);
  const std::string output_name(kOutputFolder);
  const std::initializer_list<std::string> finished = {script, output_name};
  if (files.owner_of(*folder) == FileSystem::Owner::kUser && names && names->size() == finished.size() &&
      std::is_permutation(names->begin(), names->end(), finished.begin()) &&
      files.kind_in(*folder, script) == FileSystem::Kind::kFile &&
      files.kind_in(*folder, output_name) == FileSystem::Kind::kFolder) {
    output = files.open_folder_in(*folder, output_name);
  }
  if (output) {
    // Anything in output but plain files is not what a run leaves.
    pages = files.list_held(*output);
    const std::optional<std::vector<std::string>> plain = files.list_held_files(*output);
    if (!plain || !pages || plain->size() != pages->size()) pages.reset();
  }
  if (!pages) {
    if (output) files.close_folder(*output);
    files.close_folder(*folder);
    return std::nullopt;
  }
  std::sort(pages->begin(), pages->end());
  return FinishedSplit(files, *folder, *output, std::move(*pages));
}

FinishedSplit::FinishedSplit(FinishedSplit&& other) noexcept
    : files_system_(other.files_system_),
      folder_(std::exchange(other.folder_, std::nullopt)),
      output_(std::exchange(other.output_, std::nullopt)),
      files_(std::move(other.files_)) {}

FinishedSplit::~FinishedSplit() {
  if (output_) files_system_->close_folder(*output_);
  if (folder_) files_system_->close_folder(*folder_);
}

bool FinishedSplit::has_script(std::string_view script) {
  return folder_ && files_system_->read_file_in(*folder_, std::string(kSplitScriptFileName),
                                                script.size() + 1) == script;
}

std::optional<std::string> FinishedSplit::read(const std::string& name, std::size_t max_bytes) {
  if (!output_) return std::nullopt;
  return files_system_->read_file_in(*output_, name, max_bytes);
}
