#ifndef DJVU_SPLIT_SCRIPT_PROCESS_INTERFACE_H_
#define DJVU_SPLIT_SCRIPT_PROCESS_INTERFACE_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A process that ended, by the number start gave it.
struct ProcessEnd {
  int process = 0;
  int exit_code = 0;
};

// Processes, interruption and the console, as the one-step split needs them.
// Names are as FileSystem's: UTF-8 on Windows, bytes on POSIX.
class ProcessInterface {
 public:
  virtual ~ProcessInterface() = default;

  // The djvused to run: beside this program on Windows, else on PATH.
  // Empty when there is none.
  virtual std::string find_djvused() = 0;
  // Whether djvused can be given this name as an argument: it takes names in
  // the ANSI code page on Windows, and in the locale's encoding on POSIX,
  // where the layer runs it under a UTF-8 locale.
  virtual bool can_name(const std::string& path) = 0;
  // Whether djvused can work in the folder, on names relative to it: on
  // Windows it makes full paths from an ANSI current folder, so the folder's
  // path must be one that the ANSI code page holds; on POSIX any will do.
  virtual bool can_run_in(const std::string& folder) = 0;
  // Where a work folder with a plain name may be made for a split into
  // folder that djvused cannot work in: first on the same volume, so that
  // pages move there by renaming, then the folder for temporary files.
  virtual std::vector<std::string> places_for_work_folders(const std::string& folder) = 0;
  // Starts program with the arguments in folder, its standard output and
  // error going to output_file (a name in folder), with no standard input.
  // Its number, or nothing when it cannot be started.
  virtual std::optional<int> start(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& folder, const std::string& output_file) = 0;
  // Waits up to timeout for one of the started processes to end.
  virtual std::optional<ProcessEnd> wait_for_one(std::chrono::milliseconds timeout) = 0;
  // Ends every started process that still runs, with whatever it started.
  virtual void stop_all() = 0;

  // Whether the user asked the program to stop: Ctrl-C or a closed console
  // window on Windows; SIGINT, SIGTERM or SIGHUP on POSIX.
  virtual bool interrupted() = 0;
  // Ends the program as the interruption would have, once it has cleaned up.
  [[noreturn]] virtual void end_as_interrupted() = 0;

  virtual int processor_count() = 0;
  // Who this process is, for telling later whether it still runs.
  virtual std::string identity() = 0;
  virtual bool still_running(const std::string& identity) = 0;

  // Whether standard output is a terminal or console, where a running count
  // may be drawn.
  virtual bool output_is_console() = 0;
  virtual void print(std::string_view text) = 0;
  virtual void print_error(std::string_view text) = 0;
  // Whether this program is the only one on its console, as when Explorer
  // started it for a drop: its window then closes as soon as it ends.
  virtual bool alone_on_console() = 0;
  virtual void wait_for_key() = 0;
};

// The host's processes and console; one implementation per platform. Its
// constructor sets up the handling of interruptions.
class RealProcessInterface final : public ProcessInterface {
 public:
  RealProcessInterface();
  ~RealProcessInterface() override;
  RealProcessInterface(const RealProcessInterface&) = delete;
  RealProcessInterface& operator=(const RealProcessInterface&) = delete;

  std::string find_djvused() override;
  bool can_name(const std::string& path) override;
  bool can_run_in(const std::string& folder) override;
  std::vector<std::string> places_for_work_folders(const std::string& folder) override;
  std::optional<int> start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::string& output_file) override;
  std::optional<ProcessEnd> wait_for_one(std::chrono::milliseconds timeout) override;
  void stop_all() override;
  bool interrupted() override;
  [[noreturn]] void end_as_interrupted() override;
  int processor_count() override;
  std::string identity() override;
  bool still_running(const std::string& identity) override;
  bool output_is_console() override;
  void print(std::string_view text) override;
  void print_error(std::string_view text) override;
  bool alone_on_console() override;
  void wait_for_key() override;

 private:
  // What each platform keeps: the started processes that have not been
  // waited for, by number, and on Windows the job that holds them.
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

#endif  // DJVU_SPLIT_SCRIPT_PROCESS_INTERFACE_H_
