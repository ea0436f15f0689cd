#ifndef DJVU_SPLIT_SCRIPT_RUN_FOLDER_H_
#define DJVU_SPLIT_SCRIPT_RUN_FOLDER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/processes.h"
#include "split/outcome_reason.h"
#include "split/run_marker.h"
#include "tool/split_script_file.h"

// What a run makes in a folder it works in, besides its marker: the
// script's kOutputFolder, and in it the pages (page_file_name) and, where
// djvused cannot be given the document's own name, the name it opens the
// document by.
inline constexpr std::string_view kDocumentAlias = "document.djvu";
// The script as it is written, before it is renamed into place: a split is
// finished exactly when its script has its own name.
inline constexpr std::string_view kScriptBeingWritten = ".djvu-split-document-script";

// A folder that a run works in, DIR or a work folder with a plain name: the
// only code that makes a run's files and folders, and the only code that
// removes anything. It removes only regular files with a run's names, only
// folders that it made, and never follows a link. Its marker is held from
// the claim to the end: whatever stays when the run ends, the marker stays
// with it, and a later run of the same command takes the folder over.
class RunFolder {
 public:
  enum class Claim {
    kClaimed,
    kRefused,  // not this run's to take: not empty, another run's, or not what a run makes
    kFailed,   // the file system refused a call
  };

  RunFolder(FileSystem& files, const RunIdentity& run) : files_(files), run_(run) {}
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Makes the folder, with its missing parents, or takes an empty one by
  // making this run's marker in it, where no other may be; or takes over
  // what a run that has ended left, under its marker's lock. Whoever loses a claim to another run
  // removes nothing. why() tells what stood in the way.
  Claim claim(const std::string& path);
  // What a claim of PATH would meet, for a run that makes and removes
  // nothing: why it would be refused, or nothing where it would go ahead,
  // with what it would do first in first_step ("would make …", "would
  // remove what an interrupted run left …"). It holds nothing afterwards.
  std::optional<std::string> look_before_claim(const std::string& path, std::string& first_step);
  // Claims a work folder PREFIX1, PREFIX2, ... in place as it claims DIR,
  // taking over one that a killed run left.
  Claim claim_work_folder(const std::string& place, std::string_view prefix);

  const std::string& path() const { return path_; }
  // A page file's name, page_file_name's: "0007.djvu".
  static std::string page_name(std::int32_t page);
  // The folder as it is held open, once claimed.
  std::optional<FileSystem::Folder> held() const { return held_; }
  // output, as it is held open once made: djvused saves the pages from
  // within it, by their names alone.
  std::optional<FileSystem::Folder> held_output() const { return output_; }
  std::string path_of(std::string_view name) const;
  std::string page_path(std::int32_t page) const;
  const std::string& why() const { return why_; }
  // Why a claim, or a look before one, was refused, for scripts.
  Reason reason() const { return reason_; }
  // What a take-over removed, for a line to the user; empty when none.
  const std::string& taken_over() const { return taken_over_; }

  bool make_output();
  // A page in output, through the held folder.
  bool has_page(std::int32_t page);
  // The names of the regular files in output, from one listing; nothing
  // where it cannot be listed.
  std::optional<std::vector<std::string>> output_files();
  std::optional<std::string> read_page(std::int32_t page);
  // The document that the run splits, by its path from the root: an alias
  // of it, made now or left by an ended run, goes again whatever its
  // attributes.
  void set_document(const std::string& document) { document_ = document; }
  const std::string& document() const { return document_; }
  // The document under kDocumentAlias in output, once made.
  bool link_document();
  // Moves a page file from the work folder in.
  bool move_page_from(RunFolder& work, std::int32_t page);
  // Gives a page in output its name after its title, where no entry has
  // that name; the split is finished, so the pages are no longer taken
  // over: kAlreadyThere, or kFailed with why(), where it keeps its number.
  FileSystem::Made name_page(std::int32_t page, const std::string& name);
  // The split is whole: its pages are flushed to the disk, then its script,
  // written under kScriptBeingWritten and renamed script.txt, marks it as
  // finished, so that no later run takes the folder over; the folders the
  // run made get the access of any new folder there.
  bool write_script(std::string_view script);
  // Removes what only the run needed, and the marker last; false, with
  // why(), when something stays, and the marker with it.
  bool remove_run_files();
  // Removes all the run made here, the folder too where it made it; true
  // when nothing of it is left. Where something stays, so does the marker.
  bool remove_all();
  // Whether the run made the folder itself.
  bool made_folder() const { return !made_folders_.empty() && made_folders_.back().path == path_; }

 private:
  Claim claim_folder();
  // Makes DIR, with its missing parents, through held folders; made tells
  // whether DIR itself was made now.
  Claim make_missing_folders(FileSystem::Made& made);
  bool hold_work_folders_place();
  // Whether the marker at its name is still the one this run made or took
  // over; where not, says so in why(), and the run removes nothing there.
  bool still_holds_marker();
  // Lets go of the parents of the folders the run made: they are no longer
  // the run's to remove.
  void let_made_folders_go();
  // Why a folder with this owner is not this user's to split into; nothing
  // where it is.
  std::optional<std::string> why_not_users_own(FileSystem::Owner owner) const;
  // Holds the folder open; refuses a link.
  Claim open_folder();
  void close_folder();
  // Whether a folder in it holds page files and nothing else.
  bool holds_only_pages(std::string_view folder);
  // Whether NAME in FOLDER is the document's alias as a run makes it: a
  // link, or the document itself under a second name; never a file that may
  // be the user's.
  bool is_document_alias(FileSystem::Folder folder, const std::string& name);
  // Whether script.txt is one a run was killed while writing (an earlier
  // version wrote it in place): empty, or the start of the script of the
  // pages in output.
  bool script_is_unfinished();
  // NAMES without script.txt where it is an unfinished one, a leftover.
  static std::vector<std::string> without_script(const std::vector<std::string>& names, bool unfinished);
  Claim place_marker(const std::string& why_lost);
  void take_path(const std::string& path);
  MarkerOwner hold_marker(std::optional<FileSystem::Held>& held, std::string& system_words);
  Claim take_over();
  std::optional<std::string> look_at_marker(const std::vector<std::string>& names);
  std::optional<std::string> why_not_taken_over(MarkerOwner owner, const std::string& system_words);
  Claim end_finished_split(const std::vector<std::string>& names);
  // Why a folder with a marker is not a leftover this run may clear; empty
  // where it is one.
  std::string why_not_a_leftover(const std::vector<std::string>& names);
  // Removes the marker where it is this run's and nothing else of the run's
  // stays, and lets it go; false when a marker of this run's stays.
  bool let_marker_go(bool nothing_else_stays);
  Claim refuse(std::string why, Reason reason = Reason::kNotEmpty);
  // With pattern's first %s as name, its second as the system's words of
  // the last call that failed.
  Claim fail(const char* pattern, std::string_view name);
  Claim fail_with(std::string why);
  bool remove_pages();
  // A plain file of the run's, or the document's alias, through its folder.
  bool remove_in(FileSystem::Folder folder, std::string_view name);
  bool remove(std::string_view name) { return held_ && remove_in(*held_, name); }

  FileSystem& files_;
  const RunIdentity& run_;
  std::string path_;
  std::optional<FileSystem::Folder> held_;    // the folder, held from the claim on
  std::optional<FileSystem::Folder> output_;  // output, held once made
  std::optional<FileSystem::Held> marker_;    // held from the claim on
  // Whether the held marker is this run's to remove: made by it, or taken
  // over with the leftover; not a marker it looked at and refused.
  bool marker_is_ours_ = false;
  bool work_folder_ = false;
  // A folder the run made, or a work folder it took over: it goes through
  // its parent, held, only while its name there leads to it.
  struct MadeFolder {
    FileSystem::Folder parent;
    std::string name;
    FileSystem::Identity identity;
    std::string path;
  };
  std::vector<MadeFolder> made_folders_;                 // missing parents, then the folder, as made
  std::vector<std::string> made_files_;                  // names in the folder
  std::optional<FileSystem::Identity> output_identity_;  // of output as made or taken over
  bool made_output_ = false;
  bool made_alias_ = false;  // in output
  std::string why_;
  Reason reason_ = Reason::kNone;
  std::string taken_over_;
  std::string document_;
  std::string removal_error_;   // why remove() last returned false
  std::string failed_removal_;  // the first page that remove_pages could not remove
};

#endif  // DJVU_SPLIT_SCRIPT_RUN_FOLDER_H_
