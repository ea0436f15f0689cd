// POSIX calls behind ProcessInterface.

#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "posix_io-posix.h"
#include "process_interface.h"

extern char** environ;

namespace {

// A started process ends with this program, even when this program is
// killed outright: Linux sends it SIGKILL then. Elsewhere only a stop that
// this program makes ends it.
#ifdef __linux__
void end_with_parent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent was gone before that took hold
}
#else
void end_with_parent(pid_t) {}
#endif

volatile sig_atomic_t interrupting_signal = 0;

void note_interruption(int signal_number) { interrupting_signal = signal_number; }

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The words of text, as blanks or the separator part them.
std::vector<std::string_view> words_of(std::string_view text, char separator) {
  std::vector<std::string_view> words;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(separator, begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return words;
}

// The start time of a process, in clock ticks since boot: with its number it
// names one process, even after the number has been given to another. No
// iostreams here: they would bring the C++ runtime's locales into the
// program, and with them C library functions newer than the oldest Debian
// it is built to run on.
std::string start_time_of(long pid) {
  const int file = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return "";
  char buffer[1024];
  const ssize_t got = retry_if_interrupted([&] { return ::read(file, buffer, sizeof buffer); });
  ::close(file);
  if (got <= 0) return "";
  const std::string_view line(buffer, static_cast<std::size_t>(got));
  // The name, in parentheses, may hold blanks: fields count from after it,
  // the third field first.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string_view::npos || name_end + 2 > line.size()) return "";
  const std::vector<std::string_view> fields = words_of(line.substr(name_end + 2), ' ');
  return fields.size() > 22 - 3 ? std::string(fields[22 - 3]) : "";
}

// Whether the bytes are UTF-8, which djvused reads names in under the UTF-8
// locale it runs with.
bool is_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

struct RealProcessInterface::Platform {
  std::map<int, pid_t> running;
  int next_number = 1;
};

RealProcessInterface::~RealProcessInterface() = default;

RealProcessInterface::RealProcessInterface() : platform_(std::make_unique<Platform>()) {
  struct sigaction action {};
  action.sa_handler = note_interruption;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress ends at once.
  for (const int signal_number : kInterruptingSignals) sigaction(signal_number, &action, nullptr);
  // Held back, so that a wait can take the end of a child as it comes.
  sigset_t child_ended;
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_ended, nullptr);
}

std::string RealProcessInterface::find_djvused() {
  const char* path = std::getenv("PATH");
  for (const std::string_view folder : words_of(path ? path : "/usr/bin:/bin", ':')) {
    const std::string candidate = std::string(folder.empty() ? "." : folder) + "/djvused";
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

bool RealProcessInterface::can_name(const std::string& path) { return is_utf8(path); }

// djvused works on names relative to its folder, whatever that folder's.
bool RealProcessInterface::can_run_in(const std::string&) { return true; }

std::vector<std::string> RealProcessInterface::places_for_work_folders(const std::string&) { return {}; }

std::optional<int> RealProcessInterface::start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const std::string& folder, const std::string& output_file) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // djvused reads names in the locale's encoding: UTF-8, whatever the
  // caller's locale (C under cron, systemd or a fresh container).
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "LC_ALL=", 7) != 0) environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    end_with_parent(parent);
    // A process group of its own: a stop reaches whatever djvused starts, and
    // the terminal's Ctrl-C reaches this program alone, which then stops it.
    ::setpgid(0, 0);
    for (const int signal_number : kInterruptingSignals) ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (input < 0 || output < 0) ::_exit(127);
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // as the child does, so that no stop can come before it
  const int number = platform_->next_number++;
  platform_->running[number] = pid;
  return number;
}

std::optional<ProcessEnd> RealProcessInterface::wait_for_one(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto& running = platform_->running;
    for (auto process = running.begin(); process != running.end(); ++process) {
      int status = 0;
      if (::waitpid(process->second, &status, WNOHANG) != process->second) continue;
      const ProcessEnd end{process->first, WIFEXITED(status)
                                               ? WEXITSTATUS(status)
                                               : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0)};
      running.erase(process);
      return end;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (interrupting_signal != 0 || left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
    // Until a child ends (SIGCHLD, held back and so left pending), an
    // interruption's handler runs (EINTR), or the time is up.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec pause{static_cast<time_t>(nanoseconds / 1'000'000'000),
                         static_cast<long>(nanoseconds % 1'000'000'000)};
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    ::sigtimedwait(&child_ended, nullptr, &pause);
  }
}

void RealProcessInterface::stop_all() {
  for (const auto& [number, pid] : platform_->running) ::kill(-pid, SIGKILL);
  for (const auto& [number, pid] : platform_->running) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  platform_->running.clear();
}

bool RealProcessInterface::interrupted() { return interrupting_signal != 0; }

void RealProcessInterface::end_as_interrupted() {
  const int signal_number = interrupting_signal != 0 ? interrupting_signal : SIGTERM;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

int RealProcessInterface::processor_count() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

std::string RealProcessInterface::identity() {
  const long pid = ::getpid();
  return std::to_string(pid) + " " + start_time_of(pid);
}

bool RealProcessInterface::still_running(const std::string& identity) {
  const std::vector<std::string_view> fields = words_of(identity, ' ');
  long pid = 0;
  const auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), pid);
  if (error != std::errc() || end == fields[0].data() || pid <= 0) return false;
  const std::string_view start_time = fields.size() > 1 ? fields[1] : std::string_view();
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // Running under that number; the same process only if it started then.
  const std::string now = start_time_of(pid);
  return start_time.empty() || now.empty() || now == start_time;
}

bool RealProcessInterface::output_is_console() { return ::isatty(1) == 1; }

void RealProcessInterface::print(std::string_view text) { write_all(1, text); }

void RealProcessInterface::print_error(std::string_view text) { write_all(2, text); }

bool RealProcessInterface::alone_on_console() { return false; }

void RealProcessInterface::wait_for_key() {}
