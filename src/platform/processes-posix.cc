// POSIX calls behind Processes: fork and exec with pipes, threads for the
// program's own work, one wait over every pipe that takes the end of a
// child or of a work or an interruption as it comes, and who this run is.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "messages/messages.h"
#include "platform/posix_io-posix.h"
#include "platform/processes.h"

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

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set by the handlers, which run only inside the wait: everywhere else the
// signals stay blocked, so that none can come between a look and the wait
// (as ninja does around ppoll).
volatile sig_atomic_t interrupting_signal = 0;
volatile sig_atomic_t child_ended = 0;

void note_signal(int signal_number) {
  if (signal_number == SIGCHLD) {
    child_ended = 1;
  } else {
    interrupting_signal = signal_number;
  }
}

sigset_t waited_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGCHLD);
  for (const int signal_number : kInterruptingSignals) sigaddset(&signals, signal_number);
  return signals;
}

sigset_t interrupting_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kInterruptingSignals) sigaddset(&signals, signal_number);
  return signals;
}

void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Work on a thread of this program's: it tells its end as a process does,
// by closing the pipe that the wait watches.
struct Working {
  Processes::Work work;
  std::atomic<bool> stop{false};
  ProcessEnd end;
  int done = -1;  // the pipe's end that the thread closes once the work returns
  pthread_t thread{};
};

void* do_work(void* argument) {
  Working& working = *static_cast<Working*>(argument);
  working.end = working.work(working.stop);
  ::close(working.done);
  return nullptr;
}

// A started process, or work: its pipes, what is still to be written to
// it, and what it wrote.
struct Child {
  std::unique_ptr<Working> working;  // for work; the rest is for a process
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  int errors = -1;
  std::string to_write;
  std::size_t written = 0;
  ProcessEnd end;
  bool reaped = false;
};

struct RealProcesses::Platform {
  std::map<int, Child> running;
  int next_number = 1;
  int error = 0;
  sigset_t mask_in_wait{};
};

RealProcesses::~RealProcesses() = default;

RealProcesses::RealProcesses() : platform_(std::make_unique<Platform>()) {
  const sigset_t waited = waited_signals();
  sigprocmask(SIG_BLOCK, &waited, &platform_->mask_in_wait);
  for (const int signal_number : kInterruptingSignals) sigdelset(&platform_->mask_in_wait, signal_number);
  sigdelset(&platform_->mask_in_wait, SIGCHLD);
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait ends at once.
  for (const int signal_number : kInterruptingSignals) sigaction(signal_number, &action, nullptr);
  sigaction(SIGCHLD, &action, nullptr);
  // A file-size limit makes a write fail with EFBIG, as a full disk does,
  // rather than end the program, or djvused, which inherits this.
  ::signal(SIGXFSZ, SIG_IGN);
  // A child that stops reading makes a write fail with EPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

namespace {

// A null-terminated array of pointers into WORDS, for execve.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// djvused reads names in the locale's encoding: UTF-8, whatever the
// caller's locale (C under cron, systemd or a fresh container).
std::vector<std::string> child_environment() {
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "LC_ALL=", 7) != 0) environment.emplace_back(*variable);
  }
  return environment;
}

// The child's standard input, output and error, and a pipe through which
// it tells why it could not start; exec closes that one.
struct ChildPipes {
  ChildPipes() = default;
  ChildPipes(const ChildPipes&) = delete;  // the names below are of its own ends
  ChildPipes& operator=(const ChildPipes&) = delete;

  int ends[4][2];
  int made = 0;
  int (&to_child)[2] = ends[0];
  int (&from_output)[2] = ends[1];
  int (&from_errors)[2] = ends[2];
  int (&report)[2] = ends[3];

  // False, with errno, where one could not be made.
  bool make() {
    for (; made < 4; ++made) {
      if (::pipe(ends[made]) != 0) return false;
      ::fcntl(ends[made][0], F_SETFD, FD_CLOEXEC);
      ::fcntl(ends[made][1], F_SETFD, FD_CLOEXEC);
    }
    return true;
  }
  void close_all() {
    for (int index = 0; index < made; ++index) {
      ::close(ends[index][0]);
      ::close(ends[index][1]);
    }
  }
};

// Between fork and exec, in the child: only calls that are safe there. Where
// one fails, the child reports errno through the pipe and ends.
[[noreturn]] void run_child(pid_t parent, const ChildPipes& pipes, const char* folder,
                            std::optional<std::intptr_t> held_folder, const char* program, char* const* argv,
                            char* const* envp) {
  end_with_parent(parent);
  // A process group of its own: a stop reaches whatever djvused starts, and
  // the terminal's Ctrl-C reaches this program alone, which then stops it.
  ::setpgid(0, 0);
  for (const int signal_number : kInterruptingSignals) ::signal(signal_number, SIG_DFL);
  ::signal(SIGCHLD, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if ((held_folder ? ::fchdir(static_cast<int>(*held_folder)) : ::chdir(folder)) == 0 &&
      ::dup2(pipes.to_child[0], 0) >= 0 && ::dup2(pipes.from_output[1], 1) >= 0 &&
      ::dup2(pipes.from_errors[1], 2) >= 0) {
    ::execve(program, argv, envp);
  }
  const int error = errno;
  write_all(pipes.report[1], {reinterpret_cast<const char*>(&error), sizeof error});
  ::_exit(127);
}

}  // namespace

std::optional<int> RealProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& folder, std::optional<std::intptr_t> held_folder,
                                        std::string input) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = pointers_to(words);
  std::vector<std::string> environment = child_environment();
  const std::vector<char*> envp = pointers_to(environment);
  ChildPipes pipes;
  if (!pipes.make()) {
    platform_->error = errno;
    pipes.close_all();
    return std::nullopt;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    platform_->error = errno;
    pipes.close_all();
    return std::nullopt;
  }
  if (pid == 0)
    run_child(parent, pipes, folder.c_str(), held_folder, program.c_str(), argv.data(), envp.data());
  ::setpgid(pid, pid);  // as the child does, so that no stop can come before it
  ::close(pipes.to_child[0]);
  ::close(pipes.from_output[1]);
  ::close(pipes.from_errors[1]);
  ::close(pipes.report[1]);
  int error = 0;
  const ssize_t got = retry_if_interrupted(
      [&] { return ::read(pipes.report[0], reinterpret_cast<char*>(&error), sizeof error); });
  ::close(pipes.report[0]);
  Child child;
  child.pid = pid;
  child.input = pipes.to_child[1];
  child.output = pipes.from_output[0];
  child.errors = pipes.from_errors[0];
  if (got == static_cast<ssize_t>(sizeof error)) {
    close_fd(child.input);
    close_fd(child.output);
    close_fd(child.errors);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    platform_->error = error;
    return std::nullopt;
  }
  for (const int fd : {child.input, child.output, child.errors}) set_non_blocking(fd);
  child.to_write = std::move(input);
  if (child.to_write.empty()) close_fd(child.input);
  const int number = platform_->next_number++;
  child.end.process = number;
  platform_->running[number] = std::move(child);
  return number;
}

std::optional<int> RealProcesses::start_work(Work work) {
  int done[2];
  if (::pipe(done) != 0) {
    platform_->error = errno;
    return std::nullopt;
  }
  // No process started meanwhile keeps the pipe open.
  for (const int fd : done) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto working = std::make_unique<Working>();
  working->work = std::move(work);
  working->done = done[1];
  // The thread starts with this thread's signals blocked, as they stay:
  // they come only to the wait.
  const int failed = ::pthread_create(&working->thread, nullptr, do_work, working.get());
  if (failed != 0) {
    ::close(done[0]);
    ::close(done[1]);
    platform_->error = failed;
    return std::nullopt;
  }
  Child child;
  child.working = std::move(working);
  child.output = done[0];
  set_non_blocking(child.output);
  const int number = platform_->next_number++;
  child.end.process = number;
  platform_->running[number] = std::move(child);
  return number;
}

namespace {

// Reads what is there; closes the pipe at its end.
void drain(int& fd, std::string& into) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close_fd(fd);  // the end, or an error, which ends it as well
    return;
  }
}

// Writes what the pipe takes; closes it once all is written, or once the
// child has stopped reading.
void feed(Child& child) {
  while (child.written < child.to_write.size()) {
    const ssize_t taken =
        ::write(child.input, child.to_write.data() + child.written, child.to_write.size() - child.written);
    if (taken > 0) {
      child.written += static_cast<std::size_t>(taken);
      continue;
    }
    if (taken < 0 && errno == EINTR) continue;
    if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;  // EPIPE: it reads no more
  }
  close_fd(child.input);
  child.to_write.clear();
}

// Takes the end of every process and work that has ended; their pipes may
// still hold what they wrote last.
void reap(std::map<int, Child>& running) {
  for (auto& [number, child] : running) {
    if (child.reaped) continue;
    if (child.working) {
      if (child.output >= 0) continue;  // the work has not returned
      ::pthread_join(child.working->thread, nullptr);
      child.reaped = true;
      child.end.exit_code = child.working->end.exit_code;
      child.end.output = std::move(child.working->end.output);
      child.end.errors = std::move(child.working->end.errors);
      continue;
    }
    int status = 0;
    if (::waitpid(child.pid, &status, WNOHANG) != child.pid) continue;
    child.reaped = true;
    child.end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (WIFSIGNALED(status)) {
      child.end.exit_code = 128 + WTERMSIG(status);
      // TRANSLATORS: "signal 9 (Killed)": the number, and the system's
      // own name for the signal.
      child.end.signal = format_message(tr("signal %s (%s)"),
                                        {std::to_string(WTERMSIG(status)), ::strsignal(WTERMSIG(status))});
    }
    close_fd(child.input);  // nobody reads it now
  }
}

// The end of one that has ended and whose pipes are read to their end.
std::optional<ProcessEnd> take_an_end(std::map<int, Child>& running) {
  for (auto process = running.begin(); process != running.end(); ++process) {
    Child& child = process->second;
    if (!child.reaped || child.output >= 0 || child.errors >= 0) continue;
    ProcessEnd end = std::move(child.end);
    running.erase(process);
    return end;
  }
  return std::nullopt;
}

// Feeds and drains the pipes that ppoll found ready.
void serve(const std::vector<pollfd>& watched, const std::vector<Child*>& owners) {
  for (std::size_t index = 0; index < watched.size(); ++index) {
    if (watched[index].revents == 0) continue;
    Child& child = *owners[index];
    if (watched[index].fd == child.input) {
      feed(child);
    } else if (watched[index].fd == child.output) {
      drain(child.output, child.end.output);
    } else if (watched[index].fd == child.errors) {
      drain(child.errors, child.end.errors);
    }
  }
}

}  // namespace

std::optional<ProcessEnd> RealProcesses::wait_for_one(std::optional<std::chrono::milliseconds> timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  auto& running = platform_->running;
  for (;;) {
    child_ended = 0;
    reap(running);
    if (std::optional<ProcessEnd> end = take_an_end(running)) return end;
    if (interrupting_signal != 0 || (running.empty() && !timeout)) return std::nullopt;

    std::vector<pollfd> watched;
    std::vector<Child*> owners;
    for (auto& [number, child] : running) {
      for (const int fd : {child.input, child.output, child.errors}) {
        if (fd < 0) continue;
        watched.push_back({fd, static_cast<short>(fd == child.input ? POLLOUT : POLLIN), 0});
        owners.push_back(&child);
      }
    }
    timespec pause{};
    timespec* limit = nullptr;
    if (timeout) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      pause = {static_cast<time_t>(nanoseconds / 1'000'000'000),
               static_cast<long>(nanoseconds % 1'000'000'000)};
      limit = &pause;
    }
    // Only here may the waited signals come: a child's end (SIGCHLD) or an
    // interruption ends the wait at once, as does a pipe that is ready.
    if (::ppoll(watched.data(), watched.size(), limit, &platform_->mask_in_wait) > 0) serve(watched, owners);
  }
}

void RealProcesses::stop_all() {
  for (const auto& [number, child] : platform_->running) {
    if (child.working) {
      child.working->stop = true;
    } else if (!child.reaped) {
      ::kill(-child.pid, SIGKILL);
    }
  }
  for (auto& [number, child] : platform_->running) {
    int status = 0;
    if (child.working && !child.reaped) ::pthread_join(child.working->thread, nullptr);
    while (!child.working && !child.reaped && ::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close_fd(child.input);
    close_fd(child.output);
    close_fd(child.errors);
  }
  platform_->running.clear();
}

// No limit of the wait's own: any number of children end through SIGCHLD.
int RealProcesses::most_at_once() { return 1 << 16; }

int RealProcesses::processor_count() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

std::string RealProcesses::last_error() { return std::strerror(platform_->error); }

bool RealProcesses::interrupted() {
  if (interrupting_signal == 0) {
    // One that came while the program was busy waits, blocked, to be taken.
    const sigset_t interrupting = interrupting_signals();
    const timespec now{0, 0};
    const int taken = ::sigtimedwait(&interrupting, nullptr, &now);
    if (taken > 0) interrupting_signal = taken;
  }
  return interrupting_signal != 0;
}

int RealProcesses::interrupted_status() {
  return 128 + (interrupting_signal != 0 ? interrupting_signal : SIGTERM);
}

void RealProcesses::end_as_interrupted() {
  const int signal_number = interrupting_signal != 0 ? interrupting_signal : SIGTERM;
  ::signal(signal_number, SIG_DFL);
  sigset_t just_that;
  sigemptyset(&just_that);
  sigaddset(&just_that, signal_number);
  ::raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &just_that, nullptr);
  ::_exit(128 + signal_number);
}

RunIdentity RealProcesses::this_run() {
  RunIdentity identity;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) identity.host = host;
  identity.process = std::to_string(::getpid());
  return identity;
}
