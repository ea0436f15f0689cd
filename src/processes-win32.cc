// Win32 calls behind Processes: a job object that ends djvused with this
// program, and the console control handler, whose event the wait includes.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "processes.h"
#include "wide_text-win32.h"

namespace {

// Set by the console control handler, which runs on a thread of its own.
volatile LONG interrupted_by_console = 0;
// Signalled with it, so that a wait ends at once.
HANDLE interruption = nullptr;
// Signalled once the run has cleaned up, which a closing console waits for.
HANDLE cleaned_up = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  InterlockedExchange(&interrupted_by_console, 1);
  SetEvent(interruption);
  // Windows ends the program when this returns from a closed window, a
  // logoff or a shutdown: first let the run remove what it made.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(cleaned_up, 4500);
  }
  return TRUE;
}

// One argument as the C runtime's parser reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

// When the process began: with its id, it names one process.
std::string creation_time_of(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return "";
  return std::to_string((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                        created.dwLowDateTime);
}

}  // namespace

struct RealProcesses::Platform {
  std::map<int, HANDLE> running;
  int next_number = 1;
  HANDLE job = nullptr;
  DWORD error = 0;
};

RealProcesses::~RealProcesses() = default;

RealProcesses::RealProcesses() : platform_(std::make_unique<Platform>()) {
  cleaned_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  interruption = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  // Every started process goes into this job, which ends them all when this
  // program ends, however it ends.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    platform_->job = job;
  }
}

std::optional<int> RealProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& folder, const std::string& output_file) {
  std::wstring command_line = quoted(to_wide(program));
  for (const std::string& argument : arguments) command_line += L" " + quoted(to_wide(argument));
  const std::wstring wide_folder = to_wide(folder);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  std::wstring output_path = wide_folder;
  if (!output_path.empty() && output_path.back() != L'\\' && output_path.back() != L'/') output_path += L'\\';
  output_path += to_wide(output_file);
  const HANDLE output = CreateFileW(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    platform_->error = GetLastError();
    return std::nullopt;
  }
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job; a group of its own, so that Ctrl-C
  // reaches this program, which then stops it.
  const DWORD flags = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP;
  BOOL started =
      CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, flags | CREATE_BREAKAWAY_FROM_JOB,
                     nullptr, wide_folder.c_str(), &startup, &process);
  if (!started) {
    // This program may itself be in a job that allows no breakaway.
    started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             wide_folder.c_str(), &startup, &process);
  }
  if (!started) platform_->error = GetLastError();
  CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!started) return std::nullopt;
  if (platform_->job != nullptr) AssignProcessToJobObject(platform_->job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  const int number = platform_->next_number++;
  platform_->running[number] = process.hProcess;
  return number;
}

std::optional<ProcessEnd> RealProcesses::wait_for_one(std::optional<std::chrono::milliseconds> timeout) {
  auto& running = platform_->running;
  if (running.empty() && !timeout) return std::nullopt;
  // The scheduler runs no more than most_at_once(), so that every process
  // is waited for, with the interruption's event beside them.
  std::vector<HANDLE> handles;
  std::vector<int> numbers;
  for (const auto& [number, process] : running) {
    handles.push_back(process);
    numbers.push_back(number);
  }
  handles.push_back(interruption);
  const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                             timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
  if (which >= WAIT_OBJECT_0 + numbers.size()) return std::nullopt;
  const std::size_t index = which - WAIT_OBJECT_0;
  DWORD exit_code = 1;
  GetExitCodeProcess(handles[index], &exit_code);
  CloseHandle(handles[index]);
  running.erase(numbers[index]);
  return ProcessEnd{numbers[index], static_cast<int>(exit_code), ""};
}

void RealProcesses::stop_all() {
  for (const auto& [number, process] : platform_->running) TerminateProcess(process, 1);
  for (const auto& [number, process] : platform_->running) {
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  platform_->running.clear();
}

bool RealProcesses::interrupted() { return InterlockedCompareExchange(&interrupted_by_console, 0, 0) != 0; }

void RealProcesses::end_as_interrupted() {
  SetEvent(cleaned_up);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

int RealProcesses::most_at_once() { return MAXIMUM_WAIT_OBJECTS - 1; }

std::string RealProcesses::last_error() { return system_message(platform_->error); }

int RealProcesses::processor_count() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return std::max(1, static_cast<int>(system.dwNumberOfProcessors));
}

RunIdentity RealProcesses::this_run() {
  RunIdentity identity;
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(name, &length)) identity.host = to_utf8(std::wstring(name, length));
  identity.process = std::to_string(GetCurrentProcessId()) + " " + creation_time_of(GetCurrentProcess());
  return identity;
}

bool RealProcesses::still_running(const std::string& identity) {
  const std::size_t blank = identity.find(' ');
  const unsigned long id = std::strtoul(identity.c_str(), nullptr, 10);
  if (id == 0) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to ask
  DWORD exit_code = 0;
  const bool running = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
  const std::string created = creation_time_of(process);
  CloseHandle(process);
  return running && (blank == std::string::npos || created.empty() || identity.substr(blank + 1) == created);
}
