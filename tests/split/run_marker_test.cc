/*
 * Tests for the run-marker functions. another_run_words turns a marker's text into the sentence a
 * later run prints about DIR, adding the process and host only where the text yields them.
 * parse_marker reads back what marker_text wrote. marker_owner maps a lock result, and whether the
 * marker's name still leads to the held file, to who owns the marker.
 */
#include "split/run_marker.h"

#include <gtest/gtest.h>

namespace {

TEST(RunMarker, NamesItsRunForTheWordsOfALaterRun) {
  struct Case {
    const char* what;
    std::string text;
    std::string words;
  };
  const Case cases[] = {
      {"this version's", marker_text({"nas", "4242"}),
       "another run is splitting into DIR (process 4242 on nas)"},
      {"without a host name", marker_text({"", "17"}), "another run is splitting into DIR (process 17)"},
      {"an earlier version's, with the boot and a start time",
       "djvu-split-document run\nhost pc\nboot 3f2a\nprocess-space pid:[4026531836]\nprocess 17 9911\n",
       "another run is splitting into DIR (process 17 on pc)"},
      {"the empty one of a run stopped as it made it", "", "another run is splitting into DIR"},
      {"no marker of this program's", "17 9911\n", "another run is splitting into DIR"},
      {"a heading without a process", "djvu-split-document run\nhost pc\n",
       "another run is splitting into DIR"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Text that yields no process number falls back to the bare sentence, so an empty or foreign
    // marker still gives a message.
    EXPECT_EQ(another_run_words("DIR", test.text), test.words);
  }
  // A host name with a space in it comes back whole through marker_text and parse_marker.
  const std::optional<RunIdentity> run = parse_marker(marker_text({"a host", "12"}));
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->host, "a host");
  EXPECT_EQ(run->process, "12");
}

// Whether a marker's run is alive is the lock's word alone; a marker that
// was held, but that its name no longer leads to, is another run's now.
TEST(RunMarker, TellsItsRunsLifeByTheLockAlone) {
  struct Case {
    FileSystem::Hold hold;
    bool still_named;
    MarkerOwner owner;
  };
  // kHeld is the only hold tried with both still_named values: held and still named means an ended
  // run, held but renamed away means gone; only kHeldElsewhere means a live run.
  const Case cases[] = {
      {FileSystem::Hold::kHeld, true, MarkerOwner::kEndedRun},
      {FileSystem::Hold::kHeld, false, MarkerOwner::kGone},
      {FileSystem::Hold::kHeldElsewhere, false, MarkerOwner::kLiveRun},
      {FileSystem::Hold::kMissing, false, MarkerOwner::kGone},
      {FileSystem::Hold::kNotAFile, false, MarkerOwner::kNotAMarker},
      {FileSystem::Hold::kFailed, false, MarkerOwner::kUnopened},
      {FileSystem::Hold::kNotLocked, true, MarkerOwner::kUnusable},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(marker_owner(test.hold, test.still_named), test.owner)
        << static_cast<int>(test.hold) << " " << test.still_named;
  }
}

}  // namespace
