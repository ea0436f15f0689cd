#ifndef DJVU_SPLIT_SCRIPT_DJVUSED_COMMANDS_H_
#define DJVU_SPLIT_SCRIPT_DJVUSED_COMMANDS_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"

// What a split asks of djvused, and what it makes of what djvused says.
// Where pages are named after their titles (WITH_TITLES), djvused also
// lists the document's files, with -u, so that the titles come in UTF-8.

// The arguments of a djvused that reads its commands from its input.
std::vector<std::string> djvused_arguments(const std::string& document, bool with_titles);
// What djvused is asked to print before it saves: the count, and the list.
std::string count_commands(bool with_titles);
// The arguments of a djvused that counts the pages, lists them where asked,
// and does no more.
std::vector<std::string> counting_arguments(const std::string& document, bool with_titles);

// What djvused printed, without the byte order mark that djvused.exe puts
// before what it prints in UTF-8.
std::string_view printed_by_djvused(const ProcessEnd& end);

// WHAT, a whole message on what went wrong, with the first line djvused
// wrote to its standard error (for the count, of what it printed in its
// place, where it printed anything) and how it ended, where there is
// anything to tell.
std::string with_djvused_end(const std::string& what, const ProcessEnd& end, bool for_the_count = false);

#endif  // DJVU_SPLIT_SCRIPT_DJVUSED_COMMANDS_H_
