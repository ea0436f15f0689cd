#include "split/finished_split.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "split/run_marker.h"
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
  std::optional<std::vector<std::string>> names = files.list_held(*folder);
  const std::string script(kSplitScriptFileName);
  const std::string output_name(kOutputFolder);
  const std::initializer_list<std::string> finished = {script, output_name};
  // A marker beside them is that of a run stopped once its split was
  // finished, where its lock can be had: held from here on, so that no
  // other run takes the folder over while the split is judged.
  std::optional<FileSystem::Held> marker;
  const std::string marker_name(kRunMarker);
  if (names && std::find(names->begin(), names->end(), marker_name) != names->end()) {
    FileSystem::Held held = 0;
    if (files.hold_file(*folder, marker_name, held) == FileSystem::Hold::kHeld) {
      marker = held;
      if (!files.is_held_at(held, *folder, marker_name)) names.reset();
    } else {
      names.reset();
    }
    if (names) names->erase(std::find(names->begin(), names->end(), marker_name));
  }
  // A folder others may write in is only looked at: a stopped run's marker
  // there is never taken for this run to finish.
  const std::optional<FileSystem::Owner> owner = files.owner_of(*folder);
  const bool may_look =
      owner == FileSystem::Owner::kUser || (owner == FileSystem::Owner::kOthersMayWrite && !marker);
  if (may_look && names && names->size() == finished.size() &&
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
    if (marker) files.release(*marker);
    if (output) files.close_folder(*output);
    files.close_folder(*folder);
    return std::nullopt;
  }
  std::sort(pages->begin(), pages->end());
  FinishedSplit split(files, *folder, *output, std::move(*pages));
  split.marker_ = marker;
  return split;
}

FinishedSplit::FinishedSplit(FinishedSplit&& other) noexcept
    : files_system_(other.files_system_),
      folder_(std::exchange(other.folder_, std::nullopt)),
      output_(std::exchange(other.output_, std::nullopt)),
      marker_(std::exchange(other.marker_, std::nullopt)),
      files_(std::move(other.files_)) {}

FinishedSplit::~FinishedSplit() {
  if (marker_) files_system_->release(*marker_);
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

FileSystem::Made FinishedSplit::rename(const std::string& from, const std::string& to) {
  if (!output_ || !marker_) return FileSystem::Made::kFailed;
  return files_system_->rename_in(*output_, from, to);
}

bool FinishedSplit::finish() {
  if (!marker_ || !folder_ || !output_ || !files_system_->give_usual_access(*output_)) return false;
  const FileSystem::Held held = *marker_;
  marker_.reset();
  return files_system_->remove_held_file(held, *folder_, std::string(kRunMarker));
}

std::string FinishedSplit::last_error() { return files_system_->last_error(); }
