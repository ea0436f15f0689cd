// Runs that meet: two at once over one folder, at every order of their
// calls, and runs killed outright at any call, followed by the same command.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "djvu/saved_page_check.h"
#include "split/fake_library.h"
#include "tool/expected_script.h"

namespace {

// How a sweep begins: in a new DIR, over what a killed run left in it,
// with djvused in a work folder, or with a document that the program splits
// itself.
enum class Start { kNewFolder, kOverALeftover, kInAWorkFolder, kSplitItself };
constexpr Start kStarts[] = {Start::kNewFolder, Start::kOverALeftover, Start::kInAWorkFolder,
                             Start::kSplitItself};

const char* name_of(Start start) {
  switch (start) {
    case Start::kNewFolder:
      return "a new folder";
    case Start::kOverALeftover:
      return "over a leftover";
    case Start::kInAWorkFolder:
      return "in a work folder";
    case Start::kSplitItself:
      return "split by the program itself";
  }
  return "";
}

// Where two runs of one document meet, exactly one saves its pages; the
// other refuses, or, where the first had finished before it looked, finds
// the document already split.
void expect_one_split(int first_status, const FakeProcesses& first, int other_status,
                      const FakeProcesses& other) {
  const auto saved = [](const FakeProcesses& run) {
    return run.printed.find(": saved ") != std::string::npos;
  };
  const auto stood_back = [](int status, const FakeProcesses& run) {
    return status == kCallRefused ||
           (status == kEveryDocumentSplit && run.printed.find(": already split: ") != std::string::npos);
  };
  EXPECT_TRUE(saved(first) != saved(other)) << first.printed << other.printed;
  EXPECT_TRUE(saved(first) ? first_status == kEveryDocumentSplit && stood_back(other_status, other)
                           : other_status == kEveryDocumentSplit && stood_back(first_status, first))
      << first.printed << first.printed_as_error << other.printed << other.printed_as_error;
}

void arrange(Library& library, Start start) {
  if (start == Start::kSplitItself) {
    library.book_contents = fake_readable_document();
    library.files.entries[library.book].contents = library.book_contents;
  }
  if (start == Start::kOverALeftover) {
    library.files.add_file(join_path(library.pages_folder, std::string(kRunMarker)), marker_of("here", "77"));
    library.files.add_file(page_in(library.pages_folder, 1), "AT&T");
  }
  if (start == Start::kInAWorkFolder) library.processes.djvused_cannot_work_in = "b-pages";
}

// A second run of the same document, started while the first is at any
// one of its file-system calls: whichever way the two meet, at most one
// splits, neither removes what the other made, and the pages that one
// reports saved are whole at the end.
TEST(RunSplit, TwoRunsOfOneDocumentAtOnceNeverUndoEachOther) {
  for (const bool over_a_leftover : {false, true}) {
    int meetings = 0;
    for (int meet_at = 1;; ++meet_at) {
      SCOPED_TRACE("the second run starts at call " + std::to_string(meet_at) + " of the first" +
                   (over_a_leftover ? ", both over a killed run's leftover" : ""));
      Library library;
      if (over_a_leftover) {
        library.files.add_file(join_path(library.pages_folder, ".djvu-split-document-run"),
                               marker_of("this-machine", "77"));
        library.files.add_file(page_in(library.pages_folder, 1), "AT&T");
      }
      FakeProcesses second(library.files);
      second.identity.process = "4343";
      std::optional<SplitRunResult> second_result;
      int calls = 0;
      library.files.refuse = [&](const std::string&) {
        if (++calls == meet_at) {
          const auto first_calls = std::move(library.files.refuse);
          library.files.refuse = nullptr;
          second_result = run_split(split_of({library.book}), library.files, second, second, second);
          library.files.refuse = first_calls;
        }
        return false;
      };

      const SplitRunResult first_result = library.split({library.book});
      if (!second_result) break;  // the first run made fewer calls
      ++meetings;

      expect_one_split(first_result.status, library.processes, second_result->status, second);
      for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(check_saved_page(library.files.entries[page_in(library.pages_folder, page)].contents),
                  SavedPage::kWhole);
      }
      EXPECT_EQ(library.files.entries[join_path(library.pages_folder, "script.txt")].contents,
                expected_script(3));
      EXPECT_FALSE(library.files.has(join_path(library.pages_folder, ".djvu-split-document-run")));
      library.expect_untouched();
      ASSERT_LT(meet_at, 1000);
    }
    EXPECT_GT(meetings, 12);
  }
}

// A run killed outright at any call, a file it writes cut short too, leaves
// what it had made at that instant, and no lock; where the power is cut
// there, every file of the run's that was not flushed since it last changed
// loses its bytes. The same command then splits the document, or, where the
// run had finished all but its marker, finds it split and removes the marker.
TEST(RunSplit, TheSameCommandFinishesWhatARunKilledAtAnyCallLeft) {
  for (const bool power_cut : {false, true})
    for (const Start start : kStarts) {
      int kills = 0;
      for (int kill_at = 1;; ++kill_at) {
        SCOPED_TRACE(std::string("killed at call ") + std::to_string(kill_at) + ", " + name_of(start) +
                     (power_cut ? ", the power cut" : ""));
        Library killed;
        arrange(killed, start);
        std::optional<std::map<std::string, FakeFileSystem::Entry>> left;
        const auto what_is_left = [&] {
          left = killed.files.entries;
          for (auto& [path, entry] : *left) {
            const bool runs =
                path.rfind(killed.pages_folder, 0) == 0 || path.find("djvu-split-") != std::string::npos;
            if (power_cut && runs && killed.files.durable.count(path) == 0) entry.contents.clear();
          }
        };
        int calls = 0;
        killed.files.refuse = [&](const std::string&) {
          if (++calls == kill_at) what_is_left();
          return false;
        };
        killed.split({killed.book});
        // The run made fewer calls: it ended, and the power is cut after it.
        const bool ended = !left;
        if (ended && !power_cut) break;
        if (ended) what_is_left();
        ++kills;

        Library again;
        arrange(again, start);
        again.files.entries = *left;
        const int status = again.split({again.book}).status;

        EXPECT_EQ(status, kEveryDocumentSplit) << again.processes.printed_as_error;
        expect_finished_split(again);
        again.expect_untouched();
        EXPECT_FALSE(again.files.has(join_path("/", "djvu-split-2")));
        EXPECT_EQ(again.files.holds(), 0U);
        EXPECT_EQ(again.files.open_folders(), 0U);
        ASSERT_LT(kill_at, 1000);
        if (ended) break;
      }
      EXPECT_GT(kills, 12);
    }
}

// Two runs on threads of their own that take turns: one runs while the
// other waits, and the turn passes at the calls a test chooses.
class TakingTurns {
 public:
  // The run whose turn it is, from 0; the other's turn begins with its
  // first call.
  void wait_for_turn(int run) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return turn_ == run; });
  }
  void give_turn_to(int run) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      turn_ = run;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int turn_ = 0;
};

thread_local int this_run = 0;

// Two runs of one command over one folder, in every order of their calls:
// the first is held at each of its calls while the second runs, whole or
// until it is held at each of its own, and the first goes on. Whichever
// way they meet, one splits, neither removes what the other made, the user's
// files are as they were, and no lock outlives its run; also where a marker
// is let go before its removal, as on Windows.
TEST(RunSplit, TwoRunsOfOneCommandInEveryOrderOfTheirCallsNeverUndoEachOther) {
  for (const bool as_on_windows : {false, true})
    for (const Start start : {Start::kNewFolder, Start::kOverALeftover}) {
      int orders = 0;
      bool first_held = true;
      for (int first_gives_at = 1; first_held; ++first_gives_at) {
        bool second_held = true;
        for (int second_gives_at = 1; second_held && first_held; ++second_gives_at) {
          SCOPED_TRACE(std::string(as_on_windows ? "markers let go before their removal, " : "") +
                       name_of(start) + ": the first run gives way at its call " +
                       std::to_string(first_gives_at) + ", the second at its call " +
                       std::to_string(second_gives_at));
          Library library;
          arrange(library, start);
          library.files.lets_go_before_removing = as_on_windows;
          FakeProcesses second(library.files);
          second.identity.process = "4343";
          TakingTurns turns;
          int calls[2] = {0, 0};
          bool gave_way[2] = {false, false};
          bool ended[2] = {false, false};
          const int gives_at[2] = {first_gives_at, second_gives_at};
          library.files.refuse = [&](const std::string&) {
            const int run = this_run;
            if (++calls[run] == gives_at[run] && !ended[1 - run]) {
              gave_way[run] = true;
              turns.give_turn_to(1 - run);
              turns.wait_for_turn(run);
            }
            return false;
          };
          int status[2] = {-1, -1};
          std::thread other([&] {
            this_run = 1;
            turns.wait_for_turn(1);
            status[1] = run_split(split_of({library.book}), library.files, second, second, second).status;
            ended[1] = true;
            turns.give_turn_to(0);
          });
          this_run = 0;
          status[0] = library.split({library.book}).status;
          // The first run has ended: the second goes on, or begins, alone.
          ended[0] = true;
          turns.give_turn_to(1);
          other.join();
          first_held = gave_way[0];
          second_held = gave_way[1];
          if (!first_held) break;
          ++orders;

          expect_one_split(status[0], library.processes, status[1], second);
          // Where the other run took the marker in the instant it was let go,
          // the marker stays with the finished split, and the run says so.
          const std::string marker = join_path(library.pages_folder, std::string(kRunMarker));
          if (as_on_windows && library.files.has(marker) &&
              (library.processes.printed_as_error + second.printed_as_error)
                      .find("could not remove " + marker) != std::string::npos)
            library.files.entries.erase(marker);
          expect_finished_split(library);
          library.expect_untouched();
          EXPECT_EQ(library.files.holds(), 0U);
          EXPECT_EQ(library.files.open_folders(), 0U);
          ASSERT_LT(first_gives_at, 1000);
          ASSERT_LT(second_gives_at, 1000);
        }
      }
      EXPECT_GT(orders, 100);
    }
}

// Whoever may rename entries where DIR lies, or in DIR, swaps DIR or its
// output for a link to a folder of the user's, at any call of a run's
// clean-up: after djvused, of a split that fails, or of a take-over whose
// djvused cannot start. The run cleans up through the folders it holds,
// and nothing of the user's changes.
TEST(RunSplit, CleansUpThroughItsHeldFoldersWhateverIsSwappedForALink) {
  for (const bool swap_dir : {false, true}) {
    for (const Start start : {Start::kNewFolder, Start::kOverALeftover}) {
      int swaps = 0;
      for (int swap_at = 1;; ++swap_at) {
        SCOPED_TRACE(std::string(swap_dir ? "DIR" : "output") + " swapped at call " +
                     std::to_string(swap_at) + " of the clean-up, " + name_of(start));
        Library library;
        arrange(library, start);
        const std::string dir = library.pages_folder;
        const std::string users = join_path("/", "users");
        library.files.add_file(page_in(users, 1), "the user's page 1");
        library.files.add_file(page_in(users, 2), "the user's page 2");
        library.files.add_file(join_path(users, "script.txt"), "the user's script");
        library.files.add_file(join_path(users, "document.djvu"), "the user's document");
        library.files.add_file(join_path(users, std::string(kRunMarker)), "the user's marker");
        const std::vector<std::string> users_files = library.files.below(users);
        const auto users_before = library.files.entries;
        bool cleaning_up = false;
        if (start == Start::kNewFolder) {
          // djvused loses the last page, so that the run fails and cleans up.
          library.processes.run_djvused = [&](const FakeProcesses::Started& process) {
            const FakeProcesses::Ran ran = library.processes.default_djvused(process);
            library.files.entries.erase(page_in(dir, 3));
            cleaning_up = true;
            return std::optional(ran);
          };
        } else {
          library.processes.start_fails = true;
          cleaning_up = true;
        }
        int calls = 0;
        bool swapped = false;
        library.files.refuse = [&](const std::string&) {
          if (!cleaning_up || ++calls != swap_at) return false;
          swapped = true;
          const std::string moved = swap_dir ? dir : join_path(dir, "output");
          const std::string target = swap_dir ? users : join_path(users, "output");
          if (library.files.has(moved) && !library.files.entries[moved].folder) return false;
          if (library.files.has(moved))
            library.files.move_folder(moved, join_path("/attacker", file_name_of(moved)));
          library.files.add_link(moved, target);
          return false;
        };

        const int status = library.split({library.book}).status;
        if (!swapped) break;  // the clean-up made fewer calls
        ++swaps;

        EXPECT_NE(status, kEveryDocumentSplit);
        EXPECT_EQ(library.files.below(users), users_files);
        for (const std::string& path : users_files) {
          EXPECT_EQ(library.files.entries[path].contents, users_before.at(path).contents) << path;
        }
        library.expect_untouched();
        EXPECT_EQ(library.files.open_folders(), 0U);
        ASSERT_LT(swap_at, 1000);
      }
      EXPECT_GT(swaps, 3);
    }
  }
}

}  // namespace
