#include "split/run_folder.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "djvu/saved_page_check.h"
#include "messages/messages.h"
#include "platform/paths.h"
#include "split/split_script_text.h"
#include "tool/split_script_file.h"

namespace {

bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string RunFolder::path_of(std::string_view name) const { return join_path(path_, name); }

std::string RunFolder::page_path(std::int32_t page) const {
  return join_path(path_of(kOutputFolder), page_name(page));
}

RunFolder::Claim RunFolder::refuse(std::string why, Reason reason) {
  why_ = std::move(why);
  reason_ = reason;
  return Claim::kRefused;
}

RunFolder::Claim RunFolder::fail_with(std::string why) {
  why_ = std::move(why);
  return Claim::kFailed;
}

RunFolder::Claim RunFolder::fail(const char* pattern, std::string_view name) {
  why_ = format_message(pattern, {name, files_.last_error()});
  return Claim::kFailed;
}

// A DIR given as a link is the folder it leads to, once and for all; a
// work folder never is one.
void RunFolder::take_path(const std::string& path) {
  const bool resolve = !work_folder_ && files_.entry_kind(path) == FileSystem::Kind::kLink;
  path_ = resolve ? files_.resolved_path(path) : path;
}

RunFolder::Claim RunFolder::claim(const std::string& path) {
  take_path(path);
  taken_over_.clear();
  // Nothing of an earlier claim of another work folder carries over.
  made_output_ = made_alias_ = false;
  output_identity_.reset();
  failed_removal_.clear();
  const Claim claim = claim_folder();
  // What a claim that did not hold made, it removes: its marker, and
  // folders it made only while empty, so never one that another run claimed.
  if (claim != Claim::kClaimed) remove_all();
  return claim;
}

RunFolder::Claim RunFolder::claim_folder() {
  FileSystem::Made made = FileSystem::Made::kAlreadyThere;
  const FileSystem::Kind kind = files_.kind_of(path_);
  if (kind == FileSystem::Kind::kUnreachable) {
    // TRANSLATORS: a path, then the system's words for why.
    return refuse(format_message(tr("cannot reach %s: %s"), {path_, files_.last_error()}),
                  Reason::kUnreachable);
  }
  if (kind == FileSystem::Kind::kMissing) {
    if (const Claim made_it = make_missing_folders(made); made_it != Claim::kClaimed) return made_it;
  }
  // A folder that was there, or that another made at the same time, is
  // claimed only while empty.
  if (made != FileSystem::Made::kMade) {
    const FileSystem::Kind now = files_.kind_of(path_);
    if (now == FileSystem::Kind::kUnreachable)
      return refuse(format_message(tr("cannot reach %s: %s"), {path_, files_.last_error()}),
                    Reason::kUnreachable);
    if (now != FileSystem::Kind::kFolder)
      return refuse(format_message(tr("%s already exists and is not an empty directory"), {path_}));
    if (const Claim opened = open_folder(); opened != Claim::kClaimed) return opened;
    // Another user could rename what a run makes in it, or swap it for a link.
    const std::optional<FileSystem::Owner> owner = files_.owner_of(*held_);
    // TRANSLATORS: a path, then the system's words for why.
    if (!owner) return fail(tr("cannot tell who owns %s: %s"), path_);
    if (std::optional<std::string> why = why_not_users_own(*owner)) return refuse(*why, Reason::kNotYours);
    const std::optional<std::vector<std::string>> names = files_.list_held(*held_);
    // TRANSLATORS: a path, then the system's words for why.
    if (!names) return fail(tr("cannot read the folder %s: %s"), path_);
    if (has(*names, kRunMarker)) return take_over();
    if (!names->empty())
      return refuse(format_message(tr("%s already exists and is not an empty directory"), {path_}));
  }
  return place_marker(format_message(tr("another run has just begun to split into %s"), {path_}));
}

// The missing folders from the top down, each made in the one above it as
// held, so that a removal later reaches exactly the folders made, through
// the same held parents, whatever is renamed or linked on the path since. A
// work folder's place is never made. DIR ends held where this run made it.
RunFolder::Claim RunFolder::make_missing_folders(FileSystem::Made& made) {
  std::vector<std::string> missing = {path_};
  for (std::string folder = parent_path(path_);
       !work_folder_ && !folder.empty() && files_.kind_of(folder) == FileSystem::Kind::kMissing;
       folder = parent_path(folder)) {
    missing.push_back(folder);
    if (parent_path(folder) == folder) break;
  }
  // The folder the first missing one is made in: the current one for a
  // relative name alone.
  std::string top = parent_path(missing.back());
  if (top.empty()) top.push_back('.');
  std::optional<FileSystem::Folder> parent = files_.open_folder(files_.resolved_path(top));
  // TRANSLATORS: a path, then the system's words for why.
  if (!parent) return fail(tr("cannot make the folder %s: %s"), missing.back());
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    const bool last = folder + 1 == missing.rend();
    const std::string name = file_name_of(*folder);
    // DIR is the user's folder of pages, made as any new folder there; what
    // the run works in, output, is the user's alone until the split is
    // finished.
    const FileSystem::Access access =
        last && work_folder_ ? FileSystem::Access::kUsersAlone : FileSystem::Access::kAsAnyNewFolder;
    made = files_.make_folder_in(*parent, name, access);
    if (made == FileSystem::Made::kFailed) {
      files_.close_folder(*parent);
      return fail(tr("cannot make the folder %s: %s"), *folder);
    }
    std::optional<FileSystem::Identity> identity;
    if (made == FileSystem::Made::kMade) identity = files_.identity_in(*parent, name);
    const std::optional<FileSystem::Folder> opened = files_.open_folder_in(*parent, name);
    // The parent stays held for as long as a folder made in it may go again.
    const bool recorded = identity && opened && files_.identity_of(*opened) == identity;
    if (recorded) {
      made_folders_.push_back({*parent, name, *identity, *folder});
    } else {
      files_.close_folder(*parent);
    }
    if (!opened) {
      if (last && made != FileSystem::Made::kMade) return open_folder();  // with the words for what is there
      // TRANSLATORS: a path, then the system's words for why.
      return fail(tr("cannot open the folder %s: %s"), *folder);
    }
    if (made == FileSystem::Made::kMade && !recorded) {
      files_.close_folder(*opened);
      return fail(tr("cannot open the folder %s: %s"), *folder);
    }
    parent = opened;
  }
  held_ = parent;
  if (made != FileSystem::Made::kMade) close_folder();  // looked at again as a folder that was there
  return Claim::kClaimed;
}

std::optional<std::string> RunFolder::look_before_claim(const std::string& path, std::string& first_step) {
  take_path(path);
  reason_ = Reason::kNotEmpty;
  const FileSystem::Kind kind = files_.kind_of(path_);
  if (kind == FileSystem::Kind::kUnreachable) {
    reason_ = Reason::kUnreachable;
    return format_message(tr("cannot reach %s: %s"), {path_, files_.last_error()});
  }
  if (kind == FileSystem::Kind::kMissing) {
    // TRANSLATORS: what a look-only run would do first, a clause that tells
    // more of a line such as "book.djvu: would save 12 pages in pages/output, 0001.djvu to
    // 0012.djvu; would make pages".
    first_step = format_message(tr("would make %s"), {path_});
    return std::nullopt;
  }
  if (kind != FileSystem::Kind::kFolder)
    return format_message(tr("%s already exists and is not an empty directory"), {path_});
  if (open_folder() != Claim::kClaimed) return why_;  // with its reason
  std::optional<std::string> why;
  const std::optional<FileSystem::Owner> owner = files_.owner_of(*held_);
  const std::optional<std::vector<std::string>> names = files_.list_held(*held_);
  if (!owner || !names) {
    why = format_message(tr("cannot read the folder %s: %s"), {path_, files_.last_error()});
  } else if ((why = why_not_users_own(*owner))) {
    reason_ = Reason::kNotYours;
  } else if (has(*names, kRunMarker)) {
    why = look_at_marker(*names);
    // TRANSLATORS: what a look-only run would do first, a clause that tells
    // more of the line that says which pages it would save.
    if (!why) first_step = format_message(tr("would remove what an interrupted run left in %s"), {path_});
  } else if (!names->empty()) {
    why = format_message(tr("%s already exists and is not an empty directory"), {path_});
  }
  close_folder();
  return why;
}

std::optional<std::string> RunFolder::why_not_users_own(FileSystem::Owner owner) const {
  switch (owner) {
    case FileSystem::Owner::kUser:
      return std::nullopt;
    case FileSystem::Owner::kAnotherUser:
      return format_message(tr("%s is a folder that another user made; give a folder of your own"), {path_});
    case FileSystem::Owner::kOthersMayWrite:
      break;
  }
  return format_message(
      // TRANSLATORS: a folder of the user's whose permissions let other users
      // rename or replace what is in it.
      tr("others may make and remove files in %s, so they could change the split as it is made; "
         "give a folder that only you may change"),
      {path_});
}

// Holds the marker where its lock can be taken, into held, and tells whose
// it is; system_words are those of the hold.
MarkerOwner RunFolder::hold_marker(std::optional<FileSystem::Held>& held, std::string& system_words) {
  const std::string name(kRunMarker);
  FileSystem::Held handle = 0;
  const FileSystem::Hold hold = files_.hold_file(*held_, name, handle);
  system_words = files_.last_error();
  if (hold == FileSystem::Hold::kHeld) held = handle;
  return marker_owner(hold, hold == FileSystem::Hold::kHeld && files_.is_held_at(handle, *held_, name));
}

// As a take-over would see the marker, holding its lock only for the look.
std::optional<std::string> RunFolder::look_at_marker(const std::vector<std::string>& names) {
  std::optional<FileSystem::Held> held;
  std::string system_words;
  const MarkerOwner owner = hold_marker(held, system_words);
  if (held) files_.release(*held);
  if (std::optional<std::string> why = why_not_taken_over(owner, system_words)) return why;
  const bool unfinished_script = has(names, kSplitScriptFileName) && script_is_unfinished();
  if (has(names, kSplitScriptFileName) && !unfinished_script)
    return format_message(
        tr("%s holds a finished split whose marker stayed; the next run checks it and removes the marker"),
        {path_});
  if (std::string why = why_not_a_leftover(without_script(names, unfinished_script)); !why.empty())
    return why;
  return std::nullopt;
}

std::vector<std::string> RunFolder::without_script(const std::vector<std::string>& names, bool unfinished) {
  std::vector<std::string> others;
  std::copy_if(names.begin(), names.end(), std::back_inserter(others),
               [&](const std::string& name) { return !unfinished || name != kSplitScriptFileName; });
  return others;
}

RunFolder::~RunFolder() {
  if (marker_) files_.release(*marker_);
  close_folder();
  let_made_folders_go();
}

// Everything in the folder is made, looked at and removed through the
// held folder from here on, never again by its path.
RunFolder::Claim RunFolder::open_folder() {
  held_ = files_.open_folder(path_);
  if (held_) return Claim::kClaimed;
  const std::string why = files_.last_error();
  if (files_.entry_kind(path_) == FileSystem::Kind::kLink)
    return refuse(format_message(tr("%s is a link; give the folder it leads to"), {path_}),
                  Reason::kNotAFolder);
  // TRANSLATORS: a path, then the system's words for why.
  return refuse(format_message(tr("cannot open the folder %s: %s"), {path_, why}), Reason::kUnreachable);
}

void RunFolder::close_folder() {
  if (output_) files_.close_folder(*output_);
  output_.reset();
  if (held_) files_.close_folder(*held_);
  held_.reset();
}

// Holds the claim only while the folder holds nothing but this run's
// marker: once the marker is in, no other run can claim the folder, but one
// may have claimed it, and even split into it, between the look and the
// marker.
RunFolder::Claim RunFolder::place_marker(const std::string& why_lost) {
  FileSystem::Held held = 0;
  switch (files_.make_held_file(*held_, std::string(kRunMarker), marker_text(run_), held)) {
    case FileSystem::Made::kMade:
      break;
    case FileSystem::Made::kAlreadyThere:
      return refuse(why_lost, Reason::kInUse);
    case FileSystem::Made::kFailed:
      // TRANSLATORS: a path, then the system's words for why.
      return fail(tr("cannot write in %s: %s"), path_);
    case FileSystem::Made::kNotLocked:
      return fail_with(format_message(
          // TRANSLATORS: the run's marker file, then the system's words for
          // why it cannot be locked.
          tr("cannot lock %s: %s; without a lock, two runs could split into one folder at once"),
          {path_of(kRunMarker), files_.last_error()}));
  }
  marker_ = held;
  marker_is_ours_ = true;
  made_files_.clear();
  const std::optional<std::vector<std::string>> names = files_.list_held(*held_);
  if (!names) return fail(tr("cannot read the folder %s: %s"), path_);
  if (names->size() != 1) return refuse(why_lost, Reason::kInUse);
  return Claim::kClaimed;
}

// Each name in turn goes through the same claim as DIR: one that another
// run holds, or that is not a run's, is passed over. The folder goes again
// with the rest where the run made it or took it over.
RunFolder::Claim RunFolder::claim_work_folder(const std::string& place, std::string_view prefix) {
  work_folder_ = true;
  std::string stuck;  // why a leftover could not be cleared, where one could not
  std::string stuck_path;
  for (int number = 1; number <= 100; ++number) {
    const std::string folder = join_path(place, std::string(prefix) + std::to_string(number));
    const bool was_there = files_.entry_kind(folder) != FileSystem::Kind::kMissing;
    const Claim claim = this->claim(folder);
    if (claim == Claim::kClaimed || (claim == Claim::kFailed && !was_there)) return claim;
    // A leftover that cannot be cleared now (a page another program holds)
    // is passed over, as one that another run holds is.
    if (claim == Claim::kFailed && stuck.empty()) {
      stuck = why_;
      stuck_path = path_;
    }
  }
  if (!stuck.empty()) {
    path_ = stuck_path;  // what stays is told as in that folder
    return fail_with(stuck);
  }
  const std::string start = join_path(place, std::string(prefix));
  // TRANSLATORS: %s is the start of the work folders' paths, as in
  // "every work folder C:\djvu-split-N is taken"; N stands for their numbers.
  return refuse(format_message(tr("every work folder %sN is taken"), {start}), Reason::kInUse);
}

// A folder that a run which has ended left: its marker can be held, and it
// holds nothing but what a run makes, with no link and no finished script
// among it. Under the marker's lock, no other run can take it over too: the
// leftover is cleared and the marker rewritten in place, never moved.
RunFolder::Claim RunFolder::take_over() {
  std::string system_words;
  const MarkerOwner owner = hold_marker(marker_, system_words);
  if (std::optional<std::string> why = why_not_taken_over(owner, system_words))
    return refuse(std::move(*why), reason_);
  // What the folder holds is looked at under the lock: a run that has just
  // finished, or been taken over and ended, has changed it since the claim.
  const std::optional<std::vector<std::string>> listed = files_.list_held(*held_);
  if (!listed) return fail(tr("cannot read the folder %s: %s"), path_);
  const std::vector<std::string>& names = *listed;
  const bool unfinished_script = has(names, kSplitScriptFileName) && script_is_unfinished();
  if (has(names, kSplitScriptFileName) && !unfinished_script) return end_finished_split(names);
  if (std::string why = why_not_a_leftover(without_script(names, unfinished_script)); !why.empty())
    return refuse(std::move(why));
  // The leftover is this run's from here on: what of it stays, stays with
  // the marker.
  marker_is_ours_ = true;
  made_files_.clear();
  // An alias in the folder itself is one that an earlier version made.
  if (has(names, kDocumentAlias)) made_files_.emplace_back(kDocumentAlias);
  if (has(names, kScriptBeingWritten)) made_files_.emplace_back(kScriptBeingWritten);
  if (unfinished_script) made_files_.emplace_back(kSplitScriptFileName);
  made_output_ = has(names, kOutputFolder);
  if (made_output_) output_identity_ = files_.identity_in(*held_, std::string(kOutputFolder));
  if (work_folder_ && !hold_work_folders_place()) return fail(tr("cannot open the folder %s: %s"), path_);
  if (!remove_pages()) {
    if (!failed_removal_.empty()) {
      // TRANSLATORS: a file or folder, then why it cannot be removed.
      return fail_with(format_message(tr("cannot remove %s: %s"), {failed_removal_, removal_error_}));
    }
    // TRANSLATORS: a path, then the system's words for why.
    return fail_with(format_message(tr("cannot remove what an interrupted run left in %s: %s"),
                                    {path_of(kOutputFolder), removal_error_}));
  }
  for (const std::string& name : made_files_) {
    if (!remove(name)) {
      // TRANSLATORS: a file, then why it cannot be removed.
      return fail_with(format_message(tr("cannot remove %s: %s"), {path_of(name), removal_error_}));
    }
  }
  made_files_.clear();
  if (!files_.rewrite_held_file(*marker_, marker_text(run_)))
    return fail(tr("cannot write in %s: %s"), path_);
  taken_over_ = path_;
  return Claim::kClaimed;
}

// A work folder taken over goes with the run, as one it made does: through
// its place, held, and only while its name there leads to it.
bool RunFolder::hold_work_folders_place() {
  const std::optional<FileSystem::Folder> place =
      files_.open_folder(files_.resolved_path(parent_path(path_)));
  if (!place) return false;
  const std::string name = file_name_of(path_);
  const std::optional<FileSystem::Identity> identity = files_.identity_of(*held_);
  if (!identity || files_.identity_in(*place, name) != identity) {
    files_.close_folder(*place);
    return false;
  }
  made_folders_.push_back({*place, name, *identity, path_});
  return true;
}

// Why a folder whose marker has this owner is not taken over; nothing where
// the run that made the marker has ended.
std::optional<std::string> RunFolder::why_not_taken_over(MarkerOwner owner, const std::string& system_words) {
  const std::string marker = path_of(kRunMarker);
  reason_ =
      owner == MarkerOwner::kLiveRun || owner == MarkerOwner::kGone ? Reason::kInUse : Reason::kNotEmpty;
  switch (owner) {
    case MarkerOwner::kEndedRun:
      return std::nullopt;
    case MarkerOwner::kLiveRun:
      return another_run_words(path_,
                               files_.read_file_in(*held_, std::string(kRunMarker), 4096).value_or(""));
    case MarkerOwner::kGone:
      return format_message(tr("another run has just taken over or ended in %s; try again"), {path_});
    case MarkerOwner::kNotAMarker:
      // TRANSLATORS: a folder, then the path of the run's marker file in it,
      // which is a link, a folder, or a second name of another file.
      return format_message(tr("%s holds a run's marker, but not as a plain file of its own; check %s"),
                            {path_, marker});
    case MarkerOwner::kUnopened:
      // TRANSLATORS: a folder, the path of the run's marker file in it, and
      // the system's words for why it cannot be opened.
      return format_message(tr("cannot take over what a stopped run left in %s: cannot open %s: %s"),
                            {path_, marker, system_words});
    case MarkerOwner::kUnusable:
      break;
  }
  // TRANSLATORS: a folder, the path of the run's marker file in it, and the
  // system's words for why it cannot be locked.
  return format_message(tr("cannot take over what a stopped run left in %s: cannot lock %s: %s"),
                        {path_, marker, system_words});
}

// A run writes its script once every page is whole, then removes the
// document's alias and its marker: a run ended in between left a finished
// split. Where the script is the one a run writes for the pages in output,
// and the folder holds nothing else but what a run makes, its ending is
// finished for it; the folder is refused, as any finished split is.
RunFolder::Claim RunFolder::end_finished_split(const std::vector<std::string>& names) {
  const std::string stayed = format_message(
      // TRANSLATORS: a folder, then the path of the run's marker file in it.
      tr("%s holds a finished split whose marker stayed; if its pages are what you want, remove %s by hand"),
      {path_, path_of(kRunMarker)});
  std::vector<std::string> others;
  std::copy_if(names.begin(), names.end(), std::back_inserter(others),
               [](const std::string& name) { return name != kSplitScriptFileName; });
  if (!has(names, kOutputFolder) || !why_not_a_leftover(others).empty()) return refuse(stayed);
  const std::optional<FileSystem::Folder> output = files_.open_folder_in(*held_, std::string(kOutputFolder));
  if (!output) return refuse(stayed);
  const std::vector<std::string> names_in_output =
      files_.list_held(*output).value_or(std::vector<std::string>());
  const bool has_alias = has(names_in_output, kDocumentAlias);
  // The pages by number, each under the name a run gives it.
  std::vector<std::int32_t> pages;
  bool whole = true;
  for (const std::string& name : names_in_output) {
    if (name == kDocumentAlias) continue;
    std::int32_t page = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), page);
    whole = whole && error == std::errc() && page > 0 && page_name(page) == name;
    // Judged by what each page holds, not by its name alone: a power cut
    // may have cut a page short that was never flushed.
    const std::optional<std::string> bytes =
        whole ? files_.read_file_in(*output, name, SIZE_MAX) : std::nullopt;
    whole = bytes && check_saved_page(*bytes) == SavedPage::kWhole;
    pages.push_back(page);
  }
  std::sort(pages.begin(), pages.end());
  const std::string script = split_script_text_of(pages);
  whole = whole && !pages.empty() &&
          files_.read_file_in(*held_, std::string(kSplitScriptFileName), script.size() + 1) == script;
  const bool alias_gone = whole && (!has_alias || remove_in(*output, kDocumentAlias)) &&
                          (!has(names, kDocumentAlias) || remove(kDocumentAlias));
  files_.close_folder(*output);
  if (!alias_gone) return refuse(stayed);
  marker_is_ours_ = true;
  if (!let_marker_go(true)) {
    // TRANSLATORS: the first %s is the message that the marker stayed, the
    // second the system's words for why it cannot be removed.
    return refuse(format_message(tr("%s (it cannot be removed now: %s)"), {stayed, files_.last_error()}));
  }
  // TRANSLATORS: a folder, then the number of pages.
  return refuse(format_message(tr_plural("%s already holds a split of %s page, finished by a run that was "
                                         "stopped before it removed its marker; the marker is removed now",
                                         "%s already holds a split of %s pages, finished by a run that was "
                                         "stopped before it removed its marker; the marker is removed now",
                                         pages.size()),
                               {path_, std::to_string(pages.size())}));
}

std::string RunFolder::why_not_a_leftover(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const FileSystem::Kind kind = files_.kind_in(*held_, name);
    bool as_a_run_makes = name == kRunMarker;
    if (name == kOutputFolder) {
      as_a_run_makes = kind == FileSystem::Kind::kFolder && !files_.is_mount_point_in(*held_, name) &&
                       holds_only_pages(kOutputFolder);
    } else if (name == kDocumentAlias) {
      as_a_run_makes = is_document_alias(*held_, name);
    } else if (name == kScriptBeingWritten) {
      as_a_run_makes = kind == FileSystem::Kind::kFile;
    }
    if (!as_a_run_makes) {
      // TRANSLATORS: a folder, then the path of something in it.
      return format_message(tr("%s holds what an interrupted run left, and %s, which is not what a run makes "
                               "there; check it, remove what is not yours by hand, and try again"),
                            {path_, path_of(name)});
    }
  }
  return "";
}

// Held from here on: on Windows nobody can rename or replace it while
// djvused saves pages in it.
bool RunFolder::make_output() {
  const FileSystem::Access access =
      work_folder_ ? FileSystem::Access::kUsersAlone : FileSystem::Access::kWhileWorking;
  if (!held_ ||
      files_.make_folder_in(*held_, std::string(kOutputFolder), access) != FileSystem::Made::kMade) {
    // TRANSLATORS: a path, then the system's words for why.
    why_ = format_message(tr("cannot make %s: %s"), {path_of(kOutputFolder), files_.last_error()});
    return false;
  }
  made_output_ = true;
  output_identity_ = files_.identity_in(*held_, std::string(kOutputFolder));
  output_ = files_.open_folder_in(*held_, std::string(kOutputFolder));
  if (output_ && output_identity_ && files_.identity_of(*output_) == output_identity_) return true;
  // TRANSLATORS: a path, then the system's words for why.
  why_ = format_message(tr("cannot open %s: %s"), {path_of(kOutputFolder), files_.last_error()});
  return false;
}

std::string RunFolder::page_name(std::int32_t page) { return std::string(page_file_name(page).view()); }

bool RunFolder::has_page(std::int32_t page) {
  return output_ && files_.kind_in(*output_, page_name(page)) == FileSystem::Kind::kFile;
}

std::optional<std::vector<std::string>> RunFolder::output_files() {
  if (!output_) return std::nullopt;
  return files_.list_held_files(*output_);
}

std::optional<std::string> RunFolder::read_page(std::int32_t page) {
  if (!output_) return std::nullopt;
  return files_.read_file_in(*output_, page_name(page), SIZE_MAX);
}

bool RunFolder::link_document() {
  // Only an alias this call made is the run's: never a file planted at
  // its name, which makes the link fail.
  made_alias_ = output_ && files_.link_document(document_, *output_, std::string(kDocumentAlias));
  if (made_alias_) return true;
  // TRANSLATORS: the document, the folder, and the system's words for why.
  why_ = format_message(tr("cannot link or copy %s into %s: %s"),
                        {document_, path_of(kOutputFolder), files_.last_error()});
  return false;
}

bool RunFolder::move_page_from(RunFolder& work, std::int32_t page) {
  if (work.output_ && output_ && files_.move_file_between(*work.output_, page_name(page), *output_))
    return true;
  // TRANSLATORS: a page file, the folder, and the system's words for why.
  why_ = format_message(tr("cannot move %s into %s: %s"),
                        {work.page_path(page), path_of(kOutputFolder), files_.last_error()});
  return false;
}

FileSystem::Made RunFolder::name_page(std::int32_t page, const std::string& name) {
  const FileSystem::Made renamed =
      output_ ? files_.rename_in(*output_, page_name(page), name) : FileSystem::Made::kFailed;
  if (renamed != FileSystem::Made::kMade) {
    // TRANSLATORS: a page file, its new name, and the system's words for why.
    why_ = format_message(tr("cannot rename %s %s: %s"), {page_path(page), name, files_.last_error()});
  }
  return renamed;
}

bool RunFolder::write_script(std::string_view script) {
  const std::string being_written(kScriptBeingWritten);
  const auto failed = [&](const std::string& path) {
    // TRANSLATORS: a path, then the system's words for why.
    why_ = format_message(tr("cannot write %s: %s"), {path, files_.last_error()});
    return false;
  };
  // The pages are on the disk before anything marks them finished.
  if (!held_ || !output_ || !files_.make_durable(*output_)) return failed(path_of(kOutputFolder));
  const FileSystem::Made made = files_.write_new_file(*held_, being_written, script);
  // What a write cut short left, or one an ended run left, is this run's.
  if (made != FileSystem::Made::kMade) {
    if (made == FileSystem::Made::kFailed) made_files_.push_back(being_written);
    return failed(path_of(kSplitScriptFileName));
  }
  made_files_.push_back(being_written);
  if (files_.rename_in(*held_, being_written, std::string(kSplitScriptFileName)) != FileSystem::Made::kMade)
    return failed(path_of(kSplitScriptFileName));
  // In place, the script goes again with the rest where the split fails yet.
  made_files_.back() = kSplitScriptFileName;
  if (!files_.make_durable(*held_)) return failed(path_of(kSplitScriptFileName));
  // Private while the run worked in them, they are the user's as usual now.
  if (!files_.give_usual_access(*output_)) {
    // TRANSLATORS: a folder, then the system's words for why.
    why_ =
        format_message(tr("cannot give %s the access of any new folder: %s"), {path_, files_.last_error()});
    return false;
  }
  made_files_.pop_back();
  return true;
}

bool RunFolder::holds_only_pages(std::string_view folder) {
  const std::optional<FileSystem::Folder> output = files_.open_folder_in(*held_, std::string(folder));
  if (!output) return false;
  const std::optional<std::vector<std::string>> pages = files_.list_held(*output);
  const bool only_pages = pages && std::all_of(pages->begin(), pages->end(), [&](const std::string& page) {
                            const FileSystem::Kind kind = files_.kind_in(*output, page);
                            if (page == kDocumentAlias) return is_document_alias(*output, page);
                            return is_page_file_name(page) && kind == FileSystem::Kind::kFile;
                          });
  files_.close_folder(*output);
  return only_pages;
}

bool RunFolder::is_document_alias(FileSystem::Folder folder, const std::string& name) {
  const FileSystem::Kind kind = files_.kind_in(folder, name);
  if (kind == FileSystem::Kind::kLink) return true;  // removing a link loses nothing
  if (kind != FileSystem::Kind::kFile || document_.empty()) return false;
  const std::optional<FileSystem::Identity> alias = files_.identity_in(folder, name);
  return alias && alias == files_.identity_at(document_);
}

bool RunFolder::script_is_unfinished() {
  const std::optional<FileSystem::Folder> output = files_.open_folder_in(*held_, std::string(kOutputFolder));
  std::vector<std::int32_t> pages;
  if (output) {
    for (const std::string& name : files_.list_held_files(*output).value_or(std::vector<std::string>())) {
      std::int32_t page = 0;
      const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), page);
      if (error == std::errc() && page > 0 && page_name(page) == name) pages.push_back(page);
    }
    files_.close_folder(*output);
  }
  std::sort(pages.begin(), pages.end());
  const std::string whole = split_script_text_of(pages);
  const std::optional<std::string> script =
      files_.read_file_in(*held_, std::string(kSplitScriptFileName), whole.size() + 1);
  if (!script) return false;
  if (script->empty()) return true;
  if (script->size() >= whole.size() || whole.compare(0, script->size(), *script) != 0) return false;
  // A script that ends where a page's lines end is a whole one of fewer
  // pages, as a finished split with a page added since holds: not cut short.
  std::size_t page_ends_at = 0;
  for (const std::int32_t page : pages) {
    page_ends_at += split_script_text_of({page}).size();
    if (page_ends_at == script->size()) return false;
  }
  return true;
}

bool RunFolder::remove_in(FileSystem::Folder folder, std::string_view name) {
  // TRANSLATORS: why a file cannot be removed, after "cannot remove FILE: ".
  removal_error_ = tr("the folder is not open");
  if (!held_) return false;
  const std::string entry(name);
  const FileSystem::Kind kind = files_.kind_in(folder, entry);
  if (kind == FileSystem::Kind::kMissing) return true;
  // A link is removed only as the document's alias, which this run made.
  if (kind != FileSystem::Kind::kFile && !(kind == FileSystem::Kind::kLink && name == kDocumentAlias)) {
    // TRANSLATORS: why a file cannot be removed, after "cannot remove FILE: ".
    removal_error_ = tr("not a plain file");
    return false;
  }
  // A plain file with the alias's name is the run's only where it is the
  // document itself under a second name, or the copy this run made.
  if (name == kDocumentAlias && !made_alias_ && !is_document_alias(folder, entry)) {
    // TRANSLATORS: why a file cannot be removed, after "cannot remove FILE: ".
    removal_error_ = tr("it is not the document's link, so it may be yours");
    return false;
  }
  if (files_.remove_file_in(folder, entry)) return true;
  removal_error_ = files_.last_error();
  // A read-only alias on Windows, which shares the document's attributes.
  return name == kDocumentAlias && !document_.empty() && files_.remove_alias(folder, entry, document_);
}

bool RunFolder::remove_pages() {
  // Let go first: Windows removes no folder that is held open.
  if (output_) files_.close_folder(*output_);
  output_.reset();
  if (!made_output_) return true;
  if (!held_) return false;
  const std::string name(kOutputFolder);
  const FileSystem::Kind kind = files_.kind_in(*held_, name);
  if (kind == FileSystem::Kind::kMissing) {
    made_output_ = false;
    return true;
  }
  const std::optional<FileSystem::Folder> output =
      kind == FileSystem::Kind::kFolder ? files_.open_folder_in(*held_, name) : std::nullopt;
  const std::optional<FileSystem::Identity> identity = output ? files_.identity_of(*output) : std::nullopt;
  // Only the output folder this run made, or took over, is emptied.
  if (!identity || identity != output_identity_) {
    if (output) files_.close_folder(*output);
    // TRANSLATORS: why a folder's pages are not removed, after "cannot
    // remove what an interrupted run left in DIR/output: ".
    removal_error_ = tr("it is no longer the folder the run made");
    return false;
  }
  const std::optional<std::vector<std::string>> pages = files_.list_held(*output);
  bool removed = pages.has_value();
  if (!pages) removal_error_ = files_.last_error();
  for (const std::string& page : pages.value_or(std::vector<std::string>())) {
    const bool gone = page == kDocumentAlias ? remove_in(*output, page)
                                             : is_page_file_name(page) &&
                                                   files_.kind_in(*output, page) == FileSystem::Kind::kFile &&
                                                   files_.remove_file_in(*output, page);
    if (gone || !removed) continue;
    // The first page that stays is what the words name.
    removed = false;
    removal_error_ = page == kDocumentAlias ? removal_error_ : files_.last_error();
    failed_removal_ = join_path(path_of(kOutputFolder), page);
  }
  files_.close_folder(*output);
  if (removed && !files_.remove_folder_in(*held_, name, *identity)) {
    removed = false;
    removal_error_ = files_.last_error();
    failed_removal_ = path_of(kOutputFolder);
  }
  if (removed) made_output_ = made_alias_ = false;
  return removed;
}

bool RunFolder::let_marker_go(bool nothing_else_stays) {
  if (!marker_) return true;
  const FileSystem::Held held = *marker_;
  const bool ours = marker_is_ours_;
  marker_.reset();
  marker_is_ours_ = false;
  if (ours && nothing_else_stays && held_)
    return files_.remove_held_file(held, *held_, std::string(kRunMarker));
  files_.release(held);
  return !ours;
}

bool RunFolder::still_holds_marker() {
  if (!marker_ || !marker_is_ours_ || !held_ || files_.is_held_at(*marker_, *held_, std::string(kRunMarker)))
    return true;
  marker_is_ours_ = false;  // not this run's to remove either
  why_ = format_message(
      // TRANSLATORS: the run's marker file, the system's words for why it
      // is not the one this run made, as where another run took the folder
      // over, and the folder.
      tr("could not remove %s: it is not the marker this run made (%s), so nothing in %s is removed"),
      {path_of(kRunMarker), files_.last_error(), path_});
  return false;
}

void RunFolder::let_made_folders_go() {
  for (const MadeFolder& folder : made_folders_) files_.close_folder(folder.parent);
  made_folders_.clear();
}

bool RunFolder::remove_run_files() {
  if (!still_holds_marker()) {
    let_marker_go(false);
    close_folder();
    let_made_folders_go();
    return false;
  }
  bool removed = true;
  if (made_alias_ && !(output_ && remove_in(*output_, kDocumentAlias))) {
    // TRANSLATORS: a file, then why it cannot be removed.
    why_ = format_message(tr("could not remove %s: %s"),
                          {join_path(path_of(kOutputFolder), kDocumentAlias), removal_error_});
    removed = false;
  }
  made_alias_ = false;
  for (const std::string& name : made_files_) {
    if (remove(name)) continue;
    why_ = format_message(tr("could not remove %s: %s"), {path_of(name), removal_error_});
    removed = false;
  }
  made_files_.clear();
  const bool marker_gone = let_marker_go(removed);
  close_folder();
  // The split is finished and stays: the folders it made are no longer the
  // run's to remove, and their parents are let go, however many documents
  // the call splits after it.
  let_made_folders_go();
  if (marker_gone) return removed;
  // The split is finished: a later run never takes it over, but removes a
  // marker that stayed alone with it once it can.
  if (removed) {
    why_ = format_message(
        // TRANSLATORS: the run's marker file, the system's words for why,
        // and the folder it is in.
        tr("could not remove %s: %s; the next run into %s removes it once it can, and keeps the split"),
        {path_of(kRunMarker), files_.last_error(), path_});
  } else {
    // TRANSLATORS: the first %s says what could not be removed and why; then
    // a folder, and the path of the run's marker file in it.
    why_ = format_message(tr("%s; a later run into %s refuses until you remove that and %s by hand"),
                          {why_, path_, path_of(kRunMarker)});
  }
  return false;
}

bool RunFolder::remove_all() {
  const bool folder_is_the_runs = made_folder();
  bool removed = still_holds_marker() && remove_pages();
  if (removed) {
    for (auto name = made_files_.rbegin(); name != made_files_.rend(); ++name)
      removed = remove(*name) && removed;
  }
  made_files_.clear();
  removed = let_marker_go(removed) && removed;
  std::optional<std::vector<std::string>> left;
  if (held_) left = files_.list_held(*held_);
  close_folder();
  // Each folder it made goes from the one above it, held since: the folder
  // first, then the hold of the one it was made in.
  bool folder_removed = false;
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
    if (removed) {
      removed = files_.remove_folder_in(folder->parent, folder->name, folder->identity);
      if (folder->path == path_) folder_removed = removed;
    }
    files_.close_folder(folder->parent);
  }
  made_folders_.clear();
  if (path_.empty() || folder_removed || files_.kind_of(path_) == FileSystem::Kind::kMissing) return true;
  return removed && !folder_is_the_runs && left && left->empty();
}
