/*
 * Checks with_djvused_end and printed_by_djvused. with_djvused_end adds to a message djvused's
 * first line that has text, and how djvused ended. printed_by_djvused returns djvused's output
 * with a leading byte order mark removed. ended builds the ProcessEnd each case needs.
 */
#include "split/djvused_commands.h"

#include <gtest/gtest.h>

namespace {

ProcessEnd ended(int exit_code, std::string signal, std::string output, std::string errors) {
  ProcessEnd end;
  end.exit_code = exit_code;
  end.signal = std::move(signal);
  end.output = std::move(output);
  end.errors = std::move(errors);
  return end;
}

// djvused's first line and how it ended follow the message, each only
// where there is something to tell.
TEST(DjvusedCommands, EndsAMessageWithWhatDjvusedSaidAndHowItEnded) {
  // for_the_count chooses where the first line comes from: the output, unless it holds only
  // blanks, and otherwise the errors.
  struct Case {
    const char* what;
    ProcessEnd end;
    bool for_the_count;
    std::string message;
  };
  // A status of 0 with no signal adds nothing after the parenthesis. In the fourth case, the
  // leading empty line, the indentation and the "\r" are all dropped before the text is quoted.
  const Case cases[] = {
      {"a clean exit, silent", ended(0, "", "", ""), false, "djvused failed"},
      {"a status alone", ended(10, "", "", ""), false, "djvused failed, status 10"},
      {"a signal alone", ended(-1, "signal 9 (Killed)", "", ""), false,
       "djvused failed, djvused was ended by signal 9 (Killed)"},
      {"its first line and status", ended(1, "", "", "\n  *** Unrecognized DjVu file\r\nmore\n"), false,
       "djvused failed (djvused: *** Unrecognized DjVu file), status 1"},
      {"its first line and a signal", ended(-1, "signal 6 (Aborted)", "", "abort\n"), false,
       "djvused failed (djvused: abort), djvused was ended by signal 6 (Aborted)"},
      {"its first line after a clean exit", ended(0, "", "", "a warning\n"), false,
       "djvused failed (djvused: a warning)"},
      {"the count: what it printed in place of a number", ended(0, "", "twelve\n", "ignored\n"), true,
       "djvused failed (djvused: twelve)"},
      {"the count: its errors where it printed only blanks", ended(0, "", " \n", "no pages\n"), true,
       "djvused failed (djvused: no pages)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // SCOPED_TRACE names the failing case, because the loop gives every case the same source line.
    EXPECT_EQ(with_djvused_end("djvused failed", test.end, test.for_the_count), test.message);
  }
  // A first line that runs on is cut at 200 bytes.
  const std::string long_line(300, 'x');
  // The 300 'x' bytes are quoted as their first 200 only.
  EXPECT_EQ(with_djvused_end("no", ended(0, "", "", long_line)),
            "no (djvused: " + long_line.substr(0, 200) + ")");
}

TEST(DjvusedCommands, ReadsWhatDjvusedPrintedWithoutAByteOrderMark) {
  EXPECT_EQ(printed_by_djvused(ended(0, "",
                                     "\xEF\xBB\xBF"
                                     "12\n",
                                     "")),
            "12\n");
  // Output that has no mark comes back unchanged.
  EXPECT_EQ(printed_by_djvused(ended(0, "", "12\n", "")), "12\n");
}

}  // namespace
