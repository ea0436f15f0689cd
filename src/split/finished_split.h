#ifndef DJVU_SPLIT_SCRIPT_FINISHED_SPLIT_H_
#define DJVU_SPLIT_SCRIPT_FINISHED_SPLIT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// A split that a run finished in DIR and left as it was: DIR holds its
// script and output and nothing else, and output holds plain files alone.
// Besides them, there may be the marker of a run stopped after its script
// was in place and before the marker went, held here while the split is
// judged. Looked at through held folders, never by a path again; nothing is
// made, changed or removed, but where that marker is, what its run left
// undone: its pages' names, and the marker.
class FinishedSplit {
 public:
  // What PATH holds where it is such a split; nothing for anything else (a
  // missing or empty folder, a link, another user's folder, anything more
  // in it, a folder that cannot be read).
  static std::optional<FinishedSplit> look(FileSystem& files, const std::string& path);

  FinishedSplit(FinishedSplit&& other) noexcept;
  FinishedSplit& operator=(FinishedSplit&&) = delete;
  FinishedSplit(const FinishedSplit&) = delete;
  FinishedSplit& operator=(const FinishedSplit&) = delete;
  ~FinishedSplit();

  // Whether its script is exactly SCRIPT.
  bool has_script(std::string_view script);
  // The names of the files in output, sorted.
  const std::vector<std::string>& files() const { return files_; }
  // A file of output, up to MAX_BYTES of it.
  std::optional<std::string> read(const std::string& name, std::size_t max_bytes);
  // Whether a stopped run's marker is there, held.
  bool has_marker() const { return marker_.has_value(); }
  // Where that marker is: gives a page the name its run would have given it.
  FileSystem::Made rename(const std::string& from, const std::string& to);
  // Gives output the usual access its run would have given it once its
  // script was in place, then removes that marker, the split judged whole.
  bool finish();
  std::string last_error();

 private:
  FinishedSplit(FileSystem& files, FileSystem::Folder folder, FileSystem::Folder output,
                std::vector<std::string> names)
      : files_system_(&files), folder_(folder), output_(output), files_(std::move(names)) {}

  FileSystem* files_system_;
  std::optional<FileSystem::Folder> folder_;
  std::optional<FileSystem::Folder> output_;
  std::optional<FileSystem::Held> marker_;
  std::vector<std::string> files_;
};

#endif  // DJVU_SPLIT_SCRIPT_FINISHED_SPLIT_H_
