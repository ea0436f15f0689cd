#ifndef DJVU_SPLIT_SCRIPT_DOCUMENT_FOLDERS_H_
#define DJVU_SPLIT_SCRIPT_DOCUMENT_FOLDERS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/djvused_host.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "split/outcome_reason.h"
#include "split/run_folder.h"
#include "split/run_marker.h"

// What stayed of what a run made for a document once it removed it all,
// for the words that end the document's line.
struct WhatStayed {
  enum class Kind {
    kNothingMade,       // the run had made nothing there: nothing to say
    kNothingKept,       // all it made is gone, DIR too where the run made it
    kFolderEmptyAgain,  // DIR was there before the run and is empty again
    kLeftInWorkFolder,  // what could not be removed is in the work folder
    kLeftInFolder,      // ... in DIR, which the same command takes over
    kLeftInFolderAndWorkFolder,
  };
  Kind kind = Kind::kNothingMade;
  std::string folder;       // DIR, as given
  std::string work_folder;  // where there was one

  bool something_stayed() const { return kind >= Kind::kLeftInWorkFolder; }
};

// LINE, a whole message on why a document could not be split, with what
// became of what the run had made for it.
std::string with_what_stayed(const std::string& line, const WhatStayed& stayed);

// The folders a run makes for one document: DIR, claimed for the split,
// and where djvused cannot work in DIR, a work folder with a plain name
// whose pages are gathered into DIR afterwards. The one owner of both: it
// claims them, hands each writer its folder, and removes all the run made
// in them, through RunFolder, which removes only what a run made.
class DocumentFolders {
 public:
  DocumentFolders(FileSystem& files, DjvusedHost& djvused_host, const RunIdentity& run, std::string folder)
      : files_(files),
        djvused_host_(djvused_host),
        run_(run),
        path_(std::move(folder)),
        folder_(files, run) {}
  DocumentFolders(const DocumentFolders&) = delete;
  DocumentFolders& operator=(const DocumentFolders&) = delete;

  // DIR as given, and its output folder.
  const std::string& path() const { return path_; }
  std::string output_path() const {
    return folder_.path().empty() ? join_path(path_, kOutputFolder) : folder_.path_of(kOutputFolder);
  }
  const std::string& why() const { return why_; }
  // Why a claim of DIR, or a look before one, was refused, for scripts.
  Reason reason() const { return folder_.reason(); }

  // The document by its path from the root: an alias of it that an ended
  // run left goes with a take-over.
  void set_document(const std::string& absolute) { folder_.set_document(absolute); }
  // Claims DIR; kRefused or kFailed with why(). What a take-over removed,
  // taken_over() tells.
  RunFolder::Claim claim();
  // Makes DIR's output folder, once claimed; false with why().
  bool make_output();
  // What a claim would meet, for a run that makes nothing: why it would be
  // refused, or nothing, with what it would do first in first_step.
  std::optional<std::string> look_before_claim(std::string& first_step);
  // DIR, where an interrupted run's leftovers were removed; empty where none.
  const std::string& taken_over() const { return folder_.taken_over(); }

  // Makes ready the folder where djvused saves: DIR where djvused can work
  // there, else a work folder with a plain name on DIR's drive or in TEMP
  // (on Windows, where the ANSI code page lacks letters for DIR's path).
  // False with why() where there is none. A work folder taken over from an
  // interrupted run is named by work_taken_over().
  bool prepare_for_djvused();
  const std::string& work_taken_over() const { return work_taken_over_; }

  // The folder djvused saves pages in: the work folder where there is one.
  RunFolder& djvused_folder() { return work_ ? *work_ : folder_; }
  // DIR: the program writes its own pages there, and the split ends there.
  RunFolder& folder() { return folder_; }

  // Moves the PAGES that djvused saved in the work folder into DIR; a page
  // that is not there is left for the check to tell. False with why().
  bool gather_pages(const std::vector<std::int32_t>& pages);
  // The split is finished: the work folder, which only djvused needed, goes.
  void remove_work_folder();
  // Removes all that the run made for the document, in DIR and in the work
  // folder, and says what stayed.
  WhatStayed remove_all();

 private:
  FileSystem& files_;
  DjvusedHost& djvused_host_;
  const RunIdentity& run_;
  std::string path_;
  RunFolder folder_;               // DIR
  std::optional<RunFolder> work_;  // where djvused cannot work in DIR
  bool claimed_ = false;
  std::string work_taken_over_;
  std::string why_;
};

#endif  // DJVU_SPLIT_SCRIPT_DOCUMENT_FOLDERS_H_
