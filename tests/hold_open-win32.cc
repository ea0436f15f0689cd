// Holds a file open as another program would (a virus scanner, a viewer):
// readable by others, but neither writable nor removable; given "nothing"
// after the file, it shares nothing at all. Says "held by process N" once
// it holds the file (N: its Windows process id, for taskkill /pid), and
// keeps it until it is ended. Ends with 1 where the file cannot be opened.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::wcscmp(argv[2], L"nothing") != 0)) return 2;
  const DWORD share = argc == 3 ? 0 : FILE_SHARE_READ;
  const HANDLE file =
      CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held by process %lu\n", GetCurrentProcessId());
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
