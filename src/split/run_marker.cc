/*
 * Writes and reads the text of a run's marker, turns it into the words a later run shows when it
 * refuses a folder, and maps how a try to hold a marker went to who owns it. marker_text writes a
 * heading line, then "host" and "process" lines, which parse_marker reads back; another_run_words
 * builds on parse_marker. marker_owner stands apart and takes only the outcome of a hold.
 */
#include "split/run_marker.h"

#include <algorithm>

#include "messages/messages.h"

namespace {

constexpr std::string_view kMarkerHeading = "djvu-split-document run";

}  // namespace

std::string marker_text(const RunIdentity& run) {
  return std::string(kMarkerHeading) + "\nhost " + run.host + "\nprocess " + run.process + "\n";
}

std::optional<RunIdentity> parse_marker(std::string_view text) {
  RunIdentity run;
  bool heading = false;
  while (!text.empty()) {
    // find gives npos where no newline follows, so the last line runs to the text's end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const auto value_of = [&line](std::string_view key, std::string& value) {
      // The key must be followed by a space, so a line such as "hostname x" sets nothing.
      if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return false;
      value = std::string(line.substr(key.size() + 1));
      return true;
    };
    // Markers of earlier versions carry more lines, which are passed over.
    if (line == kMarkerHeading) {
      heading = true;
    } else if (!value_of("host", run.host)) {
      value_of("process", run.process);
    }
  }
  // An empty text, or one without the heading or a process, is no marker.
  if (!heading || run.process.empty()) return std::nullopt;
  // An earlier version wrote the process's start time after its number.
  run.process = run.process.substr(0, run.process.find(' '));
  return run;
}

std::string another_run_words(const std::string& folder, std::string_view marker_text) {
  const std::optional<RunIdentity> run = parse_marker(marker_text);
  // TRANSLATORS: a folder.
  if (!run) return format_message(tr("another run is splitting into %s"), {folder});
  if (!run->host.empty()) {
    // TRANSLATORS: a folder, a process id and the name of a computer.
    return format_message(tr("another run is splitting into %s (process %s on %s)"),
                          {folder, run->process, run->host});
  }
  // TRANSLATORS: a folder and a process id.
  return format_message(tr("another run is splitting into %s (process %s)"), {folder, run->process});
}

MarkerOwner marker_owner(FileSystem::Hold hold, bool still_named) {
  switch (hold) {
    case FileSystem::Hold::kHeld:
      // Held, but the name now leads elsewhere: it was replaced since it was looked at.
      return still_named ? MarkerOwner::kEndedRun : MarkerOwner::kGone;
    case FileSystem::Hold::kHeldElsewhere:
      return MarkerOwner::kLiveRun;
    case FileSystem::Hold::kMissing:
      return MarkerOwner::kGone;
    case FileSystem::Hold::kNotAFile:
      return MarkerOwner::kNotAMarker;
    case FileSystem::Hold::kNotLocked:
      // A file that opened but has no lock falls through to kUnusable.
      break;
    case FileSystem::Hold::kFailed:
      return MarkerOwner::kUnopened;
  }
  return MarkerOwner::kUnusable;
}
