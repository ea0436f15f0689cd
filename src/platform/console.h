#ifndef DJVU_SPLIT_SCRIPT_CONSOLE_H_
#define DJVU_SPLIT_SCRIPT_CONSOLE_H_

#include <string_view>

// Where the one-step split speaks to its user. Text is UTF-8 on Windows,
// bytes on POSIX.
class Console {
 public:
  virtual ~Console() = default;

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

// The host's console; one implementation per platform.
class RealConsole final : public Console {
 public:
  bool output_is_console() override;
  void print(std::string_view text) override;
  void print_error(std::string_view text) override;
  bool alone_on_console() override;
  void wait_for_key() override;
};

#endif  // DJVU_SPLIT_SCRIPT_CONSOLE_H_
