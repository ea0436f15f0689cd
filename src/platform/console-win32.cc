// Win32 calls behind Console: the wide console, or UTF-8 where the output
// is redirected.

#include <windows.h>

#include "platform/console.h"
#include "platform/wide_text-win32.h"

namespace {

void write_text(DWORD which, std::string_view text) {
  const HANDLE stream = GetStdHandle(which);
  DWORD mode = 0;
  if (GetConsoleMode(stream, &mode)) {
    const std::wstring wide = to_wide(text);
    DWORD written = 0;
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // Redirected: UTF-8, whatever the console's code page, with CR LF line ends.
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DWORD taken = 0;
    if (!WriteFile(stream, rest.data(), static_cast<DWORD>(rest.size()), &taken, nullptr) || taken == 0)
      return;
    rest.remove_prefix(taken);
  }
}

}  // namespace

bool RealConsole::output_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void RealConsole::print(std::string_view text) { write_text(STD_OUTPUT_HANDLE, text); }

void RealConsole::print_error(std::string_view text) { write_text(STD_ERROR_HANDLE, text); }

// Explorer gives a program started by a drop a console of its own, which
// closes as soon as the program ends.
bool RealConsole::alone_on_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void RealConsole::wait_for_key() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}
