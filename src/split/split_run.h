#ifndef DJVU_SPLIT_SCRIPT_SPLIT_RUN_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_RUN_H_

#include "platform/console.h"
#include "platform/djvused_host.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "split/split_arguments.h"
#include "split/split_report.h"

struct SplitRunResult {
  int status = kCallRefused;
  // The user stopped the run; what it made is gone, and the program should
  // end as the interruption would have ended it.
  bool interrupted = false;
};

// Splits each document of the request into DIR/output/0001.djvu, ... with
// djvused, DIR/script.txt beside output: the script djvu-split-script writes.
// A document counts as split only once every page file holds one whole page.
// Whatever fails, what the run made for that document is removed again, so
// the same command works once the cause is gone. Documents run side by side,
// request.jobs at a time (one per processor when 0). Prints a line per
// document, a summary for several, and on a console a running count.
SplitRunResult run_split(const SplitRequest& request, FileSystem& files, Processes& processes,
                         DjvusedHost& djvused_host, Console& console);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_RUN_H_
