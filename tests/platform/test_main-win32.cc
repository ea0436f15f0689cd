// The unit tests' main on Windows. GoogleTest starts a thread there that
// watches the main thread's end. Wine 10.0 now and then crashes with SIGSEGV
// while it ends a process whose other thread is still starting (a third of
// the runs of a program that starts a thread and returns at once), so a
// passing test program would end with status 139. Ending the other threads
// first, and waiting until they are gone, leaves Wine nothing to race with.

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

void end_other_threads() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
    const HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    TerminateThread(thread, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  end_other_threads();
  return status;
}
