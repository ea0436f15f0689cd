#ifndef DJVU_SPLIT_SCRIPT_PROCESSES_H_
#define DJVU_SPLIT_SCRIPT_PROCESSES_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A process that ended, by the number start gave it.
struct ProcessEnd {
  int process = 0;
  int exit_code = 0;
  // The signal that ended it, by name and in the system's words; empty when
  // it exited.
  std::string signal;
  // All it wrote to its standard output, and to its standard error.
  std::string output;
  std::string errors;
};

// Who a run is, for the words of a later run that finds it at work: the
// machine's name and the process's number.
struct RunIdentity {
  std::string host;
  std::string process;
};

// Starting processes, waiting for them, and the user's interruption. Names
// are as FileSystem's: UTF-8 on Windows, bytes on POSIX.
class Processes {
 public:
  virtual ~Processes() = default;

  // Starts program with the arguments in folder: on POSIX in held_folder,
  // the folder as FileSystem holds it open, where there is one, whatever has
  // become of its path since. Its standard input, output and error are
  // pipes: input is written to it as it reads, then its input is closed;
  // what it writes comes back with its end. Its number, or nothing when it
  // cannot be started.
  virtual std::optional<int> start(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& folder, std::optional<std::intptr_t> held_folder,
                                   std::string input) = 0;
  // Work of this program's own, given a thread of its own: it ends as a
  // process does, with what it returns, waited for beside them; where they
  // are stopped, stop turns true, and it is waited for until it returns.
  // It must touch nothing that the caller touches meanwhile. Its number, or
  // nothing when it cannot be started.
  using Work = std::function<ProcessEnd(const std::atomic<bool>& stop)>;
  virtual std::optional<int> start_work(Work work) = 0;
  // Waits until a started process ends, having closed its output, the user
  // interrupts, or the timeout passes (with none, no time is up). Its pipes
  // are served meanwhile, whatever it writes or reads, and in what order.
  virtual std::optional<ProcessEnd> wait_for_one(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Ends every started process that still runs, with whatever it started.
  virtual void stop_all() = 0;
  // The most processes that can run, and be waited for, at once.
  virtual int most_at_once() = 0;
  virtual int processor_count() = 0;
  // Why the last start failed, in the system's own words.
  virtual std::string last_error() = 0;

  // Whether the user asked the program to stop: Ctrl-C or a closed console
  // window on Windows; SIGINT, SIGTERM or SIGHUP on POSIX.
  virtual bool interrupted() = 0;
  // The status that end_as_interrupted gives the program's caller: 128 and
  // the signal's number on POSIX (130 for SIGINT), STATUS_CONTROL_C_EXIT on
  // Windows, as cmd.exe's ERRORLEVEL shows it.
  virtual int interrupted_status() = 0;
  // Ends the program as the interruption would have, once it has cleaned up.
  [[noreturn]] virtual void end_as_interrupted() = 0;

  virtual RunIdentity this_run() = 0;
};

// The host's processes; one implementation per platform. Its constructor
// sets up the handling of interruptions.
class RealProcesses final : public Processes {
 public:
  RealProcesses();
  ~RealProcesses() override;
  RealProcesses(const RealProcesses&) = delete;
  RealProcesses& operator=(const RealProcesses&) = delete;

  std::optional<int> start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, std::optional<std::intptr_t> held_folder,
                           std::string input) override;
  std::optional<int> start_work(Work work) override;
  std::optional<ProcessEnd> wait_for_one(std::optional<std::chrono::milliseconds> timeout) override;
  void stop_all() override;
  int most_at_once() override;
  int processor_count() override;
  std::string last_error() override;
  bool interrupted() override;
  int interrupted_status() override;
  [[noreturn]] void end_as_interrupted() override;
  RunIdentity this_run() override;

 private:
  // What each platform keeps: the started processes that have not been
  // waited for, by number, and on Windows the job that holds them.
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

#endif  // DJVU_SPLIT_SCRIPT_PROCESSES_H_
