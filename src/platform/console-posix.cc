// POSIX calls behind Console: standard output and error.

#include <unistd.h>

#include "platform/console.h"
#include "platform/posix_io-posix.h"

bool RealConsole::output_is_console() { return ::isatty(1) == 1; }

void RealConsole::print(std::string_view text) { write_all(1, text); }

void RealConsole::print_error(std::string_view text) { write_all(2, text); }

// A terminal outlives the program that it started.
bool RealConsole::alone_on_console() { return false; }

void RealConsole::wait_for_key() {}
