// Starts a program the way Explorer starts a script that a file was dropped
// onto: CreateProcess with the command line exactly as given, in the current
// folder. The command line comes from COMMAND_LINE, so that nothing between
// the test and Windows re-quotes it. Waits, and ends with the program's exit
// status (125 without COMMAND_LINE, 126 when it cannot be started).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  const char* given = std::getenv("COMMAND_LINE");
  if (given == nullptr) return 125;
  std::string command_line = given;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", given, GetLastError());
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
