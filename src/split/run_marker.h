#ifndef DJVU_SPLIT_SCRIPT_RUN_MARKER_H_
#define DJVU_SPLIT_SCRIPT_RUN_MARKER_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/processes.h"

// A run's marker: a file in each folder that a run works in, which the run
// holds locked for as long as it works. Whether its run is alive is the
// lock's word alone; the text names the run only for the words of a later
// run that finds it.
inline constexpr std::string_view kRunMarker = ".djvu-split-document-run";

std::string marker_text(const RunIdentity& run);
// The run a marker names; nothing for a text that is no marker, such as the
// empty one of a run stopped as it made its marker.
std::optional<RunIdentity> parse_marker(std::string_view text);
// Why FOLDER is not taken over while the run whose marker holds
// MARKER_TEXT lives: "another run is splitting into FOLDER (process 123 on
// nas)", without the process where the text names none.
std::string another_run_words(const std::string& folder, std::string_view marker_text);

// What a later run makes of a marker it tried to hold.
enum class MarkerOwner {
  kEndedRun,    // held now by this run: the run that made it has ended
  kLiveRun,     // another process holds it
  kGone,        // removed, or replaced, since it was looked at
  kNotAMarker,  // a link, a folder or a device in its place
  kUnopened,    // the system refused to open it, as for an immutable file
  kUnusable,    // opened, but no lock there: none on that file system, or another lock than a run's
};
// hold: how the hold went; still_named: whether, once held, the marker's
// name still leads to the file that is held.
MarkerOwner marker_owner(FileSystem::Hold hold, bool still_named);

#endif  // DJVU_SPLIT_SCRIPT_RUN_MARKER_H_
