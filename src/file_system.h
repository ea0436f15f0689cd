#ifndef DJVU_SPLIT_SCRIPT_FILE_SYSTEM_H_
#define DJVU_SPLIT_SCRIPT_FILE_SYSTEM_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Files and folders as the one-step split needs them, by path: UTF-8 on
// Windows, where the layer speaks to the wide calls, so that a name may be
// in any script; plain bytes on POSIX, in any locale.
class FileSystem {
 public:
  enum class Kind { kMissing, kFile, kFolder, kOther };

  virtual ~FileSystem() = default;

  virtual Kind kind_of(const std::string& path) = 0;
  virtual bool make_folder(const std::string& path) = 0;
  // The names in a folder, without "." and "..". Nothing when it cannot be read.
  virtual std::optional<std::vector<std::string>> list_folder(const std::string& path) = 0;
  virtual bool remove_file(const std::string& path) = 0;
  // Removes an empty folder.
  virtual bool remove_folder(const std::string& path) = 0;
  // The file's first max_bytes bytes, or all of a shorter one; nothing when it
  // cannot be read.
  virtual std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) = 0;
  // Creates or replaces the file with exactly these bytes; false unless every
  // byte was taken and the file closed cleanly.
  virtual bool write_file(const std::string& path, std::string_view contents) = 0;
  // Makes a second name, alias, under which the document opens, without
  // touching the document: a link, or a copy where no link can be made.
  virtual bool link_document(const std::string& document, const std::string& alias) = 0;
  // Gives a file a new path, on another volume by copying it there.
  virtual bool move_file(const std::string& from, const std::string& to) = 0;
  // The path from the root, with the current folder in front of a relative one.
  virtual std::string absolute_path(const std::string& path) = 0;
};

// The host's file system; one implementation per platform.
class RealFileSystem final : public FileSystem {
 public:
  Kind kind_of(const std::string& path) override;
  bool make_folder(const std::string& path) override;
  std::optional<std::vector<std::string>> list_folder(const std::string& path) override;
  bool remove_file(const std::string& path) override;
  bool remove_folder(const std::string& path) override;
  std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) override;
  bool write_file(const std::string& path, std::string_view contents) override;
  bool link_document(const std::string& document, const std::string& alias) override;
  bool move_file(const std::string& from, const std::string& to) override;
  std::string absolute_path(const std::string& path) override;
};

#endif  // DJVU_SPLIT_SCRIPT_FILE_SYSTEM_H_
