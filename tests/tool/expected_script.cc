/*
 * Builds reference split scripts with snprintf and compares two byte strings, reporting where they
 * first differ.
 */
#include "tool/expected_script.h"

#include <algorithm>
#include <cstdio>

std::string expected_script(std::int32_t page_count, const char* folder) {
  std::string script;
  char entry[96];
  for (std::int32_t page = 1; page <= page_count; ++page) {
    // Two spaces follow save-page-with, and the page number is zero-padded to four digits: page 7
    // with "output/" gives "select 7\r\nsave-page-with  output/0007.djvu\r\n".
    const int length = std::snprintf(entry, sizeof entry, "select %d\r\nsave-page-with  %s%04d.djvu\r\n",
                                     page, folder, page);
    script.append(entry, static_cast<std::size_t>(length));
  }
  return script;
}

testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // The four-iterator mismatch stops at the shorter string's end, so the offset fits both sizes
  // and each substr below stays in range; if actual is a prefix of expected, its excerpt is empty.
  const auto [at, unused] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto offset = static_cast<std::size_t>(at - actual.begin());
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected, first different at offset " << offset << ": "
                                     << testing::PrintToString(actual.substr(offset, 40)) << " instead of "
                                     << testing::PrintToString(expected.substr(offset, 40));
}
