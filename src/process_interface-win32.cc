// Win32 calls behind ProcessInterface: a job object that ends djvused with
// this program, the console control handler, and the wide console.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "process_interface.h"
#include "wide_text-win32.h"

namespace {

// Set by the console control handler, which runs on a thread of its own.
volatile LONG interrupted_by_console = 0;
// Signalled once the run has cleaned up, which a closing console waits for.
HANDLE cleaned_up = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  InterlockedExchange(&interrupted_by_console, 1);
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

struct RealProcessInterface::Platform {
  std::map<int, HANDLE> running;
  int next_number = 1;
  HANDLE job = nullptr;
};

RealProcessInterface::~RealProcessInterface() = default;

RealProcessInterface::RealProcessInterface() : platform_(std::make_unique<Platform>()) {
  cleaned_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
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

std::string RealProcessInterface::find_djvused() {
  std::wstring here(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, here.data(), static_cast<DWORD>(here.size()));
  if (length > 0 && length < here.size()) {
    here.resize(length);
    const std::wstring beside = here.substr(0, here.find_last_of(L"\\/") + 1) + L"djvused.exe";
    const DWORD attributes = GetFileAttributesW(beside.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return to_utf8(beside);
  }
  std::wstring found(MAX_PATH, L'\0');
  const DWORD size =
      SearchPathW(nullptr, L"djvused.exe", nullptr, static_cast<DWORD>(found.size()), found.data(), nullptr);
  if (size == 0 || size >= found.size()) return "";
  found.resize(size);
  return to_utf8(found);
}

// djvused.exe reads its command line in the ANSI code page.
bool RealProcessInterface::can_name(const std::string& path) {
  const std::wstring wide = to_wide(path);
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
  return size > 0 && !lost;
}

// Nor can it work on a network share (\\server\share\...), which cmd.exe and
// much of the C runtime cannot have as a current folder: a work folder in
// TEMP serves, and the pages are copied to the share.
bool RealProcessInterface::can_run_in(const std::string& folder) {
  const bool network_share = folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') &&
                             (folder[1] == '\\' || folder[1] == '/');
  return !network_share && can_name(folder);
}

std::vector<std::string> RealProcessInterface::places_for_work_folders(const std::string& folder) {
  std::vector<std::string> places;
  if (folder.size() >= 3 && folder[1] == ':') places.push_back(folder.substr(0, 3));  // the drive's root
  std::wstring temporary(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(temporary.size()), temporary.data());
  if (length > 0 && length < temporary.size()) {
    temporary.resize(length);
    places.push_back(to_utf8(temporary));
  }
  return places;
}

std::optional<int> RealProcessInterface::start(const std::string& program,
                                               const std::vector<std::string>& arguments,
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
  if (output == INVALID_HANDLE_VALUE) return std::nullopt;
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

std::optional<ProcessEnd> RealProcessInterface::wait_for_one(std::chrono::milliseconds timeout) {
  auto& running = platform_->running;
  if (running.empty()) {
    Sleep(static_cast<DWORD>(timeout.count()));
    return std::nullopt;
  }
  std::vector<HANDLE> handles;
  std::vector<int> numbers;
  for (const auto& [number, process] : running) {
    if (handles.size() == MAXIMUM_WAIT_OBJECTS) break;
    handles.push_back(process);
    numbers.push_back(number);
  }
  const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                             static_cast<DWORD>(timeout.count()));
  if (which >= WAIT_OBJECT_0 + handles.size()) return std::nullopt;
  const std::size_t index = which - WAIT_OBJECT_0;
  DWORD exit_code = 1;
  GetExitCodeProcess(handles[index], &exit_code);
  CloseHandle(handles[index]);
  running.erase(numbers[index]);
  return ProcessEnd{numbers[index], static_cast<int>(exit_code)};
}

void RealProcessInterface::stop_all() {
  for (const auto& [number, process] : platform_->running) TerminateProcess(process, 1);
  for (const auto& [number, process] : platform_->running) {
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  platform_->running.clear();
}

bool RealProcessInterface::interrupted() {
  return InterlockedCompareExchange(&interrupted_by_console, 0, 0) != 0;
}

void RealProcessInterface::end_as_interrupted() {
  SetEvent(cleaned_up);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

int RealProcessInterface::processor_count() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return std::max(1, static_cast<int>(system.dwNumberOfProcessors));
}

std::string RealProcessInterface::identity() {
  return std::to_string(GetCurrentProcessId()) + " " + creation_time_of(GetCurrentProcess());
}

bool RealProcessInterface::still_running(const std::string& identity) {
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

bool RealProcessInterface::output_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void RealProcessInterface::print(std::string_view text) { write_text(STD_OUTPUT_HANDLE, text); }

void RealProcessInterface::print_error(std::string_view text) { write_text(STD_ERROR_HANDLE, text); }

// Explorer gives a program started by a drop a console of its own, which
// closes as soon as the program ends.
bool RealProcessInterface::alone_on_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void RealProcessInterface::wait_for_key() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}
