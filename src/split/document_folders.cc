#include "split/document_folders.h"

#include "messages/messages.h"

namespace {

// The name of a work folder, followed by a number.
constexpr std::string_view kWorkFolderPrefix = "djvu-split-";

}  // namespace

RunFolder::Claim DocumentFolders::claim() {
  const RunFolder::Claim claim = folder_.claim(path_);
  // What a failed claim made, it has removed itself.
  if (claim != RunFolder::Claim::kClaimed) {
    why_ = folder_.why();
    return claim;
  }
  claimed_ = true;
  return claim;
}

bool DocumentFolders::make_output() {
  if (folder_.make_output()) return true;
  why_ = folder_.why();
  return false;
}

std::optional<std::string> DocumentFolders::look_before_claim(std::string& first_step) {
  return folder_.look_before_claim(path_, first_step);
}

bool DocumentFolders::prepare_for_djvused() {
  const std::string absolute = files_.absolute_path(path_);
  if (djvused_host_.can_run_in(absolute)) return true;
  for (const std::string& place : djvused_host_.places_for_work_folders(absolute)) {
    if (!djvused_host_.can_run_in(place)) continue;
    work_.emplace(files_, run_);
    work_->set_document(folder_.document());
    switch (work_->claim_work_folder(place, kWorkFolderPrefix)) {
      case RunFolder::Claim::kClaimed:
        if (!work_->taken_over().empty()) work_taken_over_ = work_->path();
        if (work_->make_output()) return true;
        why_ = work_->why();
        return false;
      case RunFolder::Claim::kFailed:
        why_ = work_->why();
        return false;
      case RunFolder::Claim::kRefused:
        work_.reset();
        break;
    }
  }
  why_ =
      format_message(tr("djvused cannot work in %s, and no folder with a plain name could be made for it on "
                        "that drive or in TEMP"),
                     {path_});
  return false;
}

bool DocumentFolders::gather_pages(const std::vector<std::int32_t>& pages) {
  if (!work_) return true;
  for (const std::int32_t page : pages) {
    if (!work_->has_page(page)) continue;  // the check says so
    if (!folder_.move_page_from(*work_, page)) {
      why_ = folder_.why();
      return false;
    }
  }
  return true;
}

void DocumentFolders::remove_work_folder() {
  if (work_) work_->remove_all();
}

WhatStayed DocumentFolders::remove_all() {
  WhatStayed stayed;
  stayed.folder = path_;
  if (work_) stayed.work_folder = work_->path();
  const bool work_clean = !work_ || work_->remove_all();
  if (!work_clean) stayed.kind = WhatStayed::Kind::kLeftInWorkFolder;
  if (!claimed_) return stayed;
  const bool made = folder_.made_folder();
  const bool clean = folder_.remove_all();
  if (files_.kind_of(path_) == FileSystem::Kind::kMissing) {
    if (work_clean) stayed.kind = WhatStayed::Kind::kNothingKept;
  } else if (clean && work_clean) {
    stayed.kind = made ? WhatStayed::Kind::kNothingKept : WhatStayed::Kind::kFolderEmptyAgain;
  } else {
    stayed.kind = work_ ? WhatStayed::Kind::kLeftInFolderAndWorkFolder : WhatStayed::Kind::kLeftInFolder;
  }
  return stayed;
}

std::string with_what_stayed(const std::string& line, const WhatStayed& stayed) {
  // In each, the first %s is a whole message on why a document could not
  // be split.
  switch (stayed.kind) {
    case WhatStayed::Kind::kNothingMade:
      return line;
    case WhatStayed::Kind::kNothingKept:
      // TRANSLATORS: a message on why a document could not be split, then
      // that all the run had made for it is removed.
      return format_message(tr("%s; nothing was kept"), {line});
    case WhatStayed::Kind::kFolderEmptyAgain:
      // TRANSLATORS: a message on why a document could not be split, then the
      // folder it was to be split into, which was empty before the run.
      return format_message(tr("%s; %s is empty again"), {line, stayed.folder});
    case WhatStayed::Kind::kLeftInWorkFolder:
      // TRANSLATORS: a message on why a document could not be split, then a
      // folder that the run made for djvused.
      return format_message(tr("%s; what could not be removed is still in %s"), {line, stayed.work_folder});
    case WhatStayed::Kind::kLeftInFolder:
      return format_message(
          // TRANSLATORS: a message on why a document could not be split, then
          // the folder it was to be split into.
          tr("%s; what could not be removed is still in %s, and the same command takes it over "
             "once it can be removed"),
          {line, stayed.folder});
    case WhatStayed::Kind::kLeftInFolderAndWorkFolder:
      return format_message(
          // TRANSLATORS: a message on why a document could not be split, then
          // the folder it was to be split into and the one made for djvused.
          tr("%s; what could not be removed is still in %s and %s, and the same command takes "
             "it over once it can be removed"),
          {line, stayed.folder, stayed.work_folder});
  }
  return line;
}
