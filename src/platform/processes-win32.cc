// Win32 calls behind Processes: pipes that threads of their own serve, a job
// object that ends djvused with this program, and the console control
// handler, whose event the wait includes.

#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

#include "platform/processes.h"
#include "platform/wide_text-win32.h"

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

// One end of a child's pipe, served by a thread of its own, so that the
// main thread's wait never blocks on a pipe (anonymous pipes have no
// overlapped I/O): the input written whole, then closed; an output read to
// its end. The main thread touches bytes only once the thread has ended.
struct Pump {
  HANDLE pipe = nullptr;
  HANDLE thread = nullptr;
  std::string bytes;

  ~Pump() {
    if (thread != nullptr) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    if (pipe != nullptr) CloseHandle(pipe);
  }
};

unsigned __stdcall write_then_close(void* argument) {
  Pump& pump = *static_cast<Pump*>(argument);
  std::string_view rest = pump.bytes;
  while (!rest.empty()) {
    DWORD taken = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 16));
    // Fails once the child has ended, or closed its input: it reads no more.
    if (!WriteFile(pump.pipe, rest.data(), size, &taken, nullptr) || taken == 0) break;
    rest.remove_prefix(taken);
  }
  CloseHandle(pump.pipe);
  pump.pipe = nullptr;
  return 0;
}

unsigned __stdcall read_to_end(void* argument) {
  Pump& pump = *static_cast<Pump*>(argument);
  char buffer[1 << 16];
  DWORD got = 0;
  while (ReadFile(pump.pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) pump.bytes.append(buffer, got);
  return 0;
}

bool start_pump(Pump& pump, unsigned(__stdcall* serve)(void*)) {
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, serve, &pump, 0, nullptr);
  pump.thread = reinterpret_cast<HANDLE>(thread);
  return thread != 0;
}

// Work on a thread of this program's, waited for as a process is.
struct Working {
  Processes::Work work;
  std::atomic<bool> stop{false};
  ProcessEnd end;
};

unsigned __stdcall do_work(void* argument) {
  Working& working = *static_cast<Working*>(argument);
  working.end = working.work(working.stop);
  return 0;
}

struct Child {
  HANDLE process = nullptr;  // or the thread of work
  bool in_job = false;       // in this program's job, which ends it when this program ends
  std::unique_ptr<Working> working;
  // Where they live must not move while their threads run.
  std::unique_ptr<Pump> input = std::make_unique<Pump>();
  std::unique_ptr<Pump> output = std::make_unique<Pump>();
  std::unique_ptr<Pump> errors = std::make_unique<Pump>();

  ~Child() {
    input.reset();
    output.reset();
    errors.reset();
    if (process != nullptr) CloseHandle(process);
  }
};

// A pipe whose ends this program keeps are inheritable by no child; the end
// for the child is inheritable only from here until CreateProcess has given
// it, and closed then, as only this thread starts processes. So no child
// holds another's pipe open, and each output ends when its child does.
bool make_pipe(HANDLE& read_end, HANDLE& write_end) {
  SECURITY_ATTRIBUTES not_inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  return CreatePipe(&read_end, &write_end, &not_inherited, 0) != 0;
}

}  // namespace

struct RealProcesses::Platform {
  std::map<int, std::unique_ptr<Child>> running;
  int next_number = 1;
  HANDLE job = nullptr;
  DWORD error = 0;
};

// Nothing still runs at a plain end; were something left, its pipes'
// threads would wait for it, and a djvused outside the job would outlive
// this program.
RealProcesses::~RealProcesses() {
  if (!platform_->running.empty()) stop_all();
}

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

// The folder is held open without delete sharing while djvused works in
// it, so that its path keeps leading to it: the path is enough.
std::optional<int> RealProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& folder, std::optional<std::intptr_t>,
                                        std::string input) {
  std::wstring command_line = quoted(to_wide(program));
  for (const std::string& argument : arguments) command_line += L" " + quoted(to_wide(argument));
  const std::wstring wide_folder = to_wide(folder);

  auto child = std::make_unique<Child>();
  HANDLE child_input = nullptr;
  HANDLE child_output = nullptr;
  HANDLE child_errors = nullptr;
  const auto close_child_ends = [&]() {
    for (HANDLE end : {child_input, child_output, child_errors}) {
      if (end != nullptr) CloseHandle(end);
    }
  };
  if (!make_pipe(child_input, child->input->pipe) || !make_pipe(child->output->pipe, child_output) ||
      !make_pipe(child->errors->pipe, child_errors)) {
    platform_->error = GetLastError();
    close_child_ends();
    return std::nullopt;
  }
  for (HANDLE end : {child_input, child_output, child_errors}) {
    SetHandleInformation(end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = child_output;
  startup.hStdError = child_errors;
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
  close_child_ends();
  if (!started) return std::nullopt;
  child->process = process.hProcess;
  // Windows before 8 nests no jobs: where this program runs in a job of
  // another's that allows no breakaway (as some launchers and schedulers
  // start programs), djvused cannot join this program's job, and would
  // outlive it were it ended outright. It runs all the same: stop_all,
  // which an interrupted run calls, and this program's own end stop it by
  // the handle kept here.
  child->in_job = platform_->job != nullptr && AssignProcessToJobObject(platform_->job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  child->input->bytes = std::move(input);
  if (!start_pump(*child->input, write_then_close) || !start_pump(*child->output, read_to_end) ||
      !start_pump(*child->errors, read_to_end)) {
    platform_->error = GetLastError();
    TerminateProcess(child->process, 1);
    return std::nullopt;  // Child's end waits for the threads that started
  }
  const int number = platform_->next_number++;
  platform_->running[number] = std::move(child);
  return number;
}

std::optional<int> RealProcesses::start_work(Work work) {
  auto child = std::make_unique<Child>();
  child->working = std::make_unique<Working>();
  child->working->work = std::move(work);
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, do_work, child->working.get(), 0, nullptr);
  if (thread == 0) {
    platform_->error = GetLastError();
    return std::nullopt;
  }
  child->process = reinterpret_cast<HANDLE>(thread);
  const int number = platform_->next_number++;
  platform_->running[number] = std::move(child);
  return number;
}

std::optional<ProcessEnd> RealProcesses::wait_for_one(std::optional<std::chrono::milliseconds> timeout) {
  auto& running = platform_->running;
  if (running.empty() && !timeout) return std::nullopt;
  // The scheduler runs no more than most_at_once(), so that every process
  // is waited for, with the interruption's event beside them.
  std::vector<HANDLE> handles;
  std::vector<int> numbers;
  for (const auto& [number, child] : running) {
    handles.push_back(child->process);
    numbers.push_back(number);
  }
  handles.push_back(interruption);
  const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                             timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
  if (which >= WAIT_OBJECT_0 + numbers.size()) return std::nullopt;
  const int number = numbers[which - WAIT_OBJECT_0];
  std::unique_ptr<Child> child = std::move(running[number]);
  running.erase(number);
  if (child->working) {
    ProcessEnd end = std::move(child->working->end);
    end.process = number;
    return end;
  }
  DWORD exit_code = 1;
  GetExitCodeProcess(child->process, &exit_code);
  // Its outputs end with it; the input's thread gives up on a pipe that
  // nobody reads.
  for (Pump* pump : {child->input.get(), child->output.get(), child->errors.get()}) {
    WaitForSingleObject(pump->thread, INFINITE);
  }
  return ProcessEnd{number, static_cast<int>(exit_code), "", std::move(child->output->bytes),
                    std::move(child->errors->bytes)};
}

// Each process by its own handle, in the job or not.
void RealProcesses::stop_all() {
  for (const auto& [number, child] : platform_->running) {
    if (child->working) {
      child->working->stop = true;
    } else {
      TerminateProcess(child->process, 1);
    }
  }
  // Work is waited for until it returns: it uses what the caller frees next.
  // So is a process outside the job, which nothing would end later, so that
  // it writes no more once the run cleans up; the job ends the others with
  // this program at the latest.
  for (const auto& [number, child] : platform_->running)
    WaitForSingleObject(child->process, child->working || !child->in_job ? INFINITE : 5000);
  platform_->running.clear();
}

int RealProcesses::most_at_once() { return MAXIMUM_WAIT_OBJECTS - 1; }

std::string RealProcesses::last_error() { return system_message(platform_->error); }

int RealProcesses::processor_count() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return std::max(1, static_cast<int>(system.dwNumberOfProcessors));
}

bool RealProcesses::interrupted() { return InterlockedCompareExchange(&interrupted_by_console, 0, 0) != 0; }

int RealProcesses::interrupted_status() { return static_cast<int>(STATUS_CONTROL_C_EXIT); }

void RealProcesses::end_as_interrupted() {
  SetEvent(cleaned_up);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

RunIdentity RealProcesses::this_run() {
  RunIdentity identity;
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(name, &length)) identity.host = to_utf8(std::wstring(name, length));
  identity.process = std::to_string(GetCurrentProcessId());
  return identity;
}
