#ifndef DJVU_SPLIT_SCRIPT_OUTCOME_REASON_H_
#define DJVU_SPLIT_SCRIPT_OUTCOME_REASON_H_

#include <string_view>

// Why a document was not split, or was split before, as --json names it for
// scripts: a code that never changes with the language or the wording.
enum class Reason {
  kNone,           // split
  kMissing,        // no such document
  kNotAFile,       // a folder or a device given as the document
  kUnreachable,    // the document's or DIR's path cannot be reached or opened
  kUnreadable,     // the document cannot be read or split, by the program or by djvused
  kNotDjvu,        // not a DjVu document at all
  kAlreadySplit,   // DIR holds this very split, finished: nothing to do
  kAnotherSplit,   // DIR holds a finished split of another version or other pages
  kNotEmpty,       // DIR holds something else
  kNotAFolder,     // DIR is a link or not a folder
  kNotYours,       // DIR is another user's folder
  kInUse,          // another run is splitting into DIR
  kSameFolder,     // an earlier document of the same call goes to the same DIR
  kNoPages,        // none of the pages asked for is in the document
  kNoDjvused,      // djvused is needed and was not found
  kUnnamable,      // djvused is needed and cannot be given the document's name
  kWriteFailed,    // a folder or a file could not be made, written or moved
  kDjvusedFailed,  // djvused could not be started, or failed
  kNotWhole,       // a page saved is missing or not whole
  kInterrupted,    // the run was interrupted before the document was finished
};

// The code of a reason, as --json prints it: "missing", "already-split", ...;
// "" for kNone.
constexpr std::string_view reason_code(Reason reason) {
  switch (reason) {
    case Reason::kNone:
      return "";
    case Reason::kMissing:
      return "missing";
    case Reason::kNotAFile:
      return "not-a-file";
    case Reason::kUnreachable:
      return "unreachable";
    case Reason::kUnreadable:
      return "unreadable";
    case Reason::kNotDjvu:
      return "not-djvu";
    case Reason::kAlreadySplit:
      return "already-split";
    case Reason::kAnotherSplit:
      return "another-split";
    case Reason::kNotEmpty:
      return "not-empty";
    case Reason::kNotAFolder:
      return "not-a-folder";
    case Reason::kNotYours:
      return "not-yours";
    case Reason::kInUse:
      return "in-use";
    case Reason::kSameFolder:
      return "same-folder";
    case Reason::kNoPages:
      return "no-pages";
    case Reason::kNoDjvused:
      return "no-djvused";
    case Reason::kUnnamable:
      return "unnamable";
    case Reason::kWriteFailed:
      return "write-failed";
    case Reason::kDjvusedFailed:
      return "djvused-failed";
    case Reason::kNotWhole:
      return "not-whole";
    case Reason::kInterrupted:
      return "interrupted";
  }
  return "";
}

#endif  // DJVU_SPLIT_SCRIPT_OUTCOME_REASON_H_
