#ifndef DJVU_SPLIT_SCRIPT_DJVUSED_HOST_H_
#define DJVU_SPLIT_SCRIPT_DJVUSED_HOST_H_

#include <string>
#include <vector>

// Where djvused is, and which names and folders it can be given: the
// platform's rules, which the document steps follow.
class DjvusedHost {
 public:
  virtual ~DjvusedHost() = default;

  // The djvused to run, by its path from the root: beside this program on
  // Windows, else on PATH. Empty when there is none.
  virtual std::string find_djvused() = 0;
  // Whether djvused can be given this name as an argument: it takes names in
  // the ANSI code page on Windows, and in the locale's encoding on POSIX,
  // where it runs under a UTF-8 locale.
  virtual bool can_name(const std::string& path) = 0;
  // Whether djvused can work in the folder, on names relative to it: on
  // Windows it makes full paths from an ANSI current folder, so the folder's
  // path must be one that the ANSI code page holds; on POSIX any will do.
  virtual bool can_run_in(const std::string& folder) = 0;
  // Where a work folder with a plain name may be made for a split into
  // folder that djvused cannot work in: first on the same volume, so that
  // pages move there by renaming (on Windows the user's own folder for
  // temporary files before the drive's root, which every user shares), then
  // the folder for temporary files. None on POSIX, where djvused works in
  // any folder.
  virtual std::vector<std::string> places_for_work_folders(const std::string& folder) = 0;
};

// The host's rules; one implementation per platform.
class RealDjvusedHost final : public DjvusedHost {
 public:
  std::string find_djvused() override;
  bool can_name(const std::string& path) override;
  bool can_run_in(const std::string& folder) override;
  std::vector<std::string> places_for_work_folders(const std::string& folder) override;
};

#endif  // DJVU_SPLIT_SCRIPT_DJVUSED_HOST_H_
