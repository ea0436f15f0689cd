#ifndef DJVU_SPLIT_SCRIPT_FILE_SYSTEM_H_
#define DJVU_SPLIT_SCRIPT_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Files and folders as the one-step split needs them, by path: UTF-8 on
// Windows, where the layer speaks to the wide calls, so that a name may be
// in any script; plain bytes on POSIX, in any locale.
class FileSystem {
 public:
  // kLink: a symbolic link, a junction or another reparse point.
  // kUnreachable: the system could not tell, as for a path too long or one
  // through a folder this user may not open; last_error() says why.
  enum class Kind { kMissing, kFile, kFolder, kLink, kOther, kUnreachable };
  enum class Made {
    kMade,
    kAlreadyThere,
    kFailed,
    kNotLocked,  // make_held_file alone: made, but the system gives no lock on it; gone again
  };
  // Who may change what a held folder holds.
  enum class Owner {
    kUser,            // this user alone (and the system's administrators)
    kAnotherUser,     // another user owns it
    kOthersMayWrite,  // this user's, but others may make, rename or remove entries in it
  };
  // How a new folder may be reached.
  enum class Access {
    kAsAnyNewFolder,  // as any folder made there: the umask on POSIX, inherited on Windows
    // By this user alone while a run works in it (POSIX: 0700), until
    // give_usual_access; on Windows, where a folder inherits its parent's
    // rights, as any new folder.
    kWhileWorking,
    kUsersAlone,  // by this user alone, for good: a work folder in a place others share
  };
  // Which file or folder something is: equal only for the same one (device
  // and inode on POSIX, volume serial and file ID on Windows).
  struct Identity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  using Folder = std::intptr_t;  // a held folder, below

  virtual ~FileSystem() = default;

  // What the path leads to, through any link: never kLink.
  virtual Kind kind_of(const std::string& path) = 0;
  // What the last name of the path is itself, a link not followed.
  virtual Kind entry_kind(const std::string& path) = 0;
  virtual Made make_folder(const std::string& path) = 0;
  // The names in a folder, without "." and "..". Nothing when it cannot be read.
  virtual std::optional<std::vector<std::string>> list_folder(const std::string& path) = 0;
  // The file's first max_bytes bytes, or all of a shorter one; nothing when it
  // cannot be read.
  virtual std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) = 0;
  // The path from the root, with the current folder in front of a relative one.
  virtual std::string absolute_path(const std::string& path) = 0;
  // The path of the folder that the system opens for PATH, every link on
  // it followed as the system follows it (so never one that the system's own
  // rules refuse to follow, such as another user's link in a shared folder),
  // where the system tells it (POSIX); the path itself elsewhere.
  virtual std::string resolved_path(const std::string& path) = 0;
  // Whether another file system is mounted at the entry of a held folder, a
  // bind mount too.
  virtual bool is_mount_point_in(Folder folder, const std::string& name) = 0;
  // The identity of a held folder, a held file or an open reader.
  virtual std::optional<Identity> identity_of(std::intptr_t handle) = 0;
  // The identity of an entry of a held folder itself, a link not followed.
  virtual std::optional<Identity> identity_in(Folder folder, const std::string& name) = 0;
  // The identity of the file at PATH, through any link.
  virtual std::optional<Identity> identity_at(const std::string& path) = 0;
  // Why the last call that failed did, in the system's own words.
  virtual std::string last_error() = 0;

  // A file open for reading at any offset, so that a document is read a
  // part at a time however large it is.
  using Reader = std::intptr_t;
  virtual std::optional<Reader> open_to_read(const std::string& path) = 0;
  // Appends to `into` the size bytes at offset, fewer only where the file
  // ends sooner; false, with into as it was, where the system fails. A
  // caller that keeps into from read to read reads into memory it has.
  virtual bool read_at(Reader reader, std::uint64_t offset, std::size_t size, std::string& into) = 0;
  virtual void close_reader(Reader reader) = 0;

  // A held folder (declared above): kept open, so that later calls reach the entries of that
  // very folder, whatever has been renamed or swapped for a link on its path
  // since (POSIX), or so that nobody can rename or replace it while it is
  // held (Windows, where it is open without delete sharing).
  // Opens the folder, never through a link as its last name; nothing for a
  // link or anything but a folder.
  virtual std::optional<Folder> open_folder(const std::string& path) = 0;
  virtual std::optional<Folder> open_folder_in(Folder folder, const std::string& name) = 0;
  virtual void close_folder(Folder folder) = 0;
  // A plain file of a held folder open for reading; nothing for a link, a
  // folder or a device, as a file that a document names beside it must be
  // the folder's own.
  virtual std::optional<Reader> open_to_read_in(Folder folder, const std::string& name) = 0;
  virtual Made make_folder_in(Folder folder, const std::string& name, Access access) = 0;
  // Gives a held folder made kWhileWorking the access of any folder made
  // there (POSIX: the umask's, keeping a set-group-ID bit); nothing to do on
  // Windows.
  virtual bool give_usual_access(Folder folder) = 0;
  // Every file in a held folder, and the folder's own entries, are on the
  // disk, not only in the system's cache, once it returns true: what a
  // power cut then leaves is what was written.
  virtual bool make_durable(Folder folder) = 0;
  // What an entry of a held folder is itself, a link not followed.
  virtual Kind kind_in(Folder folder, const std::string& name) = 0;
  virtual std::optional<std::vector<std::string>> list_held(Folder folder) = 0;
  // The names of the regular files in a held folder, from one listing: no
  // folder, no link, nothing else.
  virtual std::optional<std::vector<std::string>> list_held_files(Folder folder) = 0;
  // Creates the file in a held folder with exactly these bytes, only where
  // no entry of that name exists yet: of two callers, one wins. kMade only
  // where every byte was taken, the same handle then gives back exactly
  // those bytes, and the file closes cleanly; any fault that the system
  // reports on the way fails it. A file it made and could not fill, it
  // removes.
  virtual Made write_new_file(Folder folder, const std::string& name, std::string_view contents) = 0;
  // Makes a second name, alias, in a held folder, under which the document
  // opens, without touching the document: a link, or a copy where no link
  // can be made.
  virtual bool link_document(const std::string& document, Folder folder, const std::string& alias) = 0;
  // Removes an alias that link_document made of the document where a plain
  // removal failed: on Windows a read-only one, as a hard link shares the
  // document's attributes, which end as they were. On POSIX there is
  // nothing more to try.
  virtual bool remove_alias(Folder folder, const std::string& alias, const std::string& document) = 0;
  // Who may change the held folder's entries: on POSIX, its owner against
  // the process's effective user, and its mode, where a folder that others
  // may write in is no one's alone unless it is sticky; on Windows, its
  // owner's SID against the process token's user (the Administrators
  // standing for an elevated one), and its rights. Nothing when the system
  // cannot tell.
  virtual std::optional<Owner> owner_of(Folder folder) = 0;
  // A file of a held folder, never through a link, as read_file.
  virtual std::optional<std::string> read_file_in(Folder folder, const std::string& name,
                                                  std::size_t max_bytes) = 0;
  // Moves a file from one held folder to another, on another volume by
  // copying it there; fails when it is gone, so that of two callers only one
  // moves it. Where the target exists, POSIX replaces it and Windows fails:
  // the run moves pages only into an output folder it made.
  virtual bool move_file_between(Folder from, const std::string& name, Folder to) = 0;
  // Gives a file of a held folder a new name there, only where no entry has
  // that name yet (in any case, on a file system that ignores case):
  // kAlreadyThere where one has, and nothing is renamed.
  virtual Made rename_in(Folder folder, const std::string& from, const std::string& to) = 0;
  // Removes a file or a link itself from a held folder.
  virtual bool remove_file_in(Folder folder, const std::string& name) = 0;
  // Removes an empty folder of a held folder, only while the name still
  // leads to the folder of that identity (ESTALE, or ERROR_FILE_INVALID,
  // where it does not).
  virtual bool remove_folder_in(Folder folder, const std::string& name, const Identity& made) = 0;

  // A held file: kept open and exclusively locked by this process until it
  // is released. The system drops the lock when the process ends, however it
  // ends, so a file that nobody holds belongs to no live process, on this
  // machine or any other that shares the folder.
  using Held = std::intptr_t;
  enum class Hold {
    kHeld,
    kHeldElsewhere,  // another process holds it
    kMissing,
    kNotAFile,   // a link, a folder, a device, or a second name of another file: not held
    kNotLocked,  // opened, but the system gives no lock on it, or another lock than a run's is on it
    kFailed,     // not opened
  };
  // Each names the file by a held folder and its name there.
  // Makes the file where no entry of that name exists yet and holds it, with
  // these bytes; kAlreadyThere where another has the name.
  virtual Made make_held_file(Folder folder, const std::string& name, std::string_view contents,
                              Held& held) = 0;
  // Opens a plain file that exists, never through a link, and holds it.
  virtual Hold hold_file(Folder folder, const std::string& name, Held& held) = 0;
  // Whether the name still names the held file itself, and not a link: it
  // has been neither moved, replaced nor removed since it was held.
  virtual bool is_held_at(Held held, Folder folder, const std::string& name) = 0;
  // Replaces the held file's bytes.
  virtual bool rewrite_held_file(Held held, std::string_view contents) = 0;
  // Removes the held file, only while the name still names it, and lets it
  // go; true too where it is gone already.
  virtual bool remove_held_file(Held held, Folder folder, const std::string& name) = 0;
  // Lets it go, and with it the lock.
  virtual void release(Held held) = 0;
};

// The host's file system; one implementation per platform.
class RealFileSystem final : public FileSystem {
 public:
  Kind kind_of(const std::string& path) override;
  Kind entry_kind(const std::string& path) override;
  Made make_folder(const std::string& path) override;
  std::optional<std::vector<std::string>> list_folder(const std::string& path) override;
  std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) override;
  std::string absolute_path(const std::string& path) override;
  std::string resolved_path(const std::string& path) override;
  bool is_mount_point_in(Folder folder, const std::string& name) override;
  std::optional<Identity> identity_of(std::intptr_t handle) override;
  std::optional<Identity> identity_in(Folder folder, const std::string& name) override;
  std::optional<Identity> identity_at(const std::string& path) override;
  std::string last_error() override;
  std::optional<Reader> open_to_read(const std::string& path) override;
  bool read_at(Reader reader, std::uint64_t offset, std::size_t size, std::string& into) override;
  void close_reader(Reader reader) override;
  std::optional<Reader> open_to_read_in(Folder folder, const std::string& name) override;
  Made make_held_file(Folder folder, const std::string& name, std::string_view contents, Held& held) override;
  Hold hold_file(Folder folder, const std::string& name, Held& held) override;
  bool is_held_at(Held held, Folder folder, const std::string& name) override;
  bool rewrite_held_file(Held held, std::string_view contents) override;
  bool remove_held_file(Held held, Folder folder, const std::string& name) override;
  void release(Held held) override;
  std::optional<Folder> open_folder(const std::string& path) override;
  std::optional<Folder> open_folder_in(Folder folder, const std::string& name) override;
  void close_folder(Folder folder) override;
  Made make_folder_in(Folder folder, const std::string& name, Access access) override;
  bool give_usual_access(Folder folder) override;
  bool make_durable(Folder folder) override;
  Kind kind_in(Folder folder, const std::string& name) override;
  std::optional<std::vector<std::string>> list_held(Folder folder) override;
  std::optional<std::vector<std::string>> list_held_files(Folder folder) override;
  Made write_new_file(Folder folder, const std::string& name, std::string_view contents) override;
  bool link_document(const std::string& document, Folder folder, const std::string& alias) override;
  bool remove_alias(Folder folder, const std::string& alias, const std::string& document) override;
  std::optional<Owner> owner_of(Folder folder) override;
  std::optional<std::string> read_file_in(Folder folder, const std::string& name,
                                          std::size_t max_bytes) override;
  bool move_file_between(Folder from, const std::string& name, Folder to) override;
  Made rename_in(Folder folder, const std::string& from, const std::string& to) override;
  bool remove_file_in(Folder folder, const std::string& name) override;
  bool remove_folder_in(Folder folder, const std::string& name, const Identity& made) override;

 private:
  // Each held folder's path, where the system's calls go by path (Windows);
  // behind a lock, as work on other threads goes through held folders too.
  std::map<Folder, std::string> folder_paths_;
  std::string held_path(Folder folder);
  // errno on POSIX, GetLastError() on Windows, as the last failed call on
  // this thread left it: work on other threads calls the file system too.
  class ThreadError {
   public:
    operator unsigned long() const;  // NOLINT(google-explicit-constructor): read as the code it holds
    ThreadError& operator=(unsigned long code);
  };
  static ThreadError error_;
  bool note_failure();
  // Every name, or those of regular files alone: in a held folder (POSIX),
  // in the folder at a path (Windows).
  std::optional<std::vector<std::string>> list_held_entries(Folder folder, bool files_only);
  std::optional<std::vector<std::string>> list_entries(const std::string& path, bool files_only);
  // The identity of what PATH names, with these flags to CreateFileW (Windows).
  std::optional<Identity> identity_at_path(const std::string& path, unsigned long flags);
  // The first max_bytes bytes of an open file (POSIX).
  std::optional<std::string> read_open_file(int fd, std::size_t max_bytes);
};

#endif  // DJVU_SPLIT_SCRIPT_FILE_SYSTEM_H_
