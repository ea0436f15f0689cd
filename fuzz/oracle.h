#ifndef DJVU_SPLIT_SCRIPT_FUZZ_ORACLE_H_
#define DJVU_SPLIT_SCRIPT_FUZZ_ORACLE_H_

#include <cstdio>
#include <cstdlib>

// A rule of a fuzzer's oracle broken: said, and the input kept as a finding.
[[noreturn]] inline void fail(const char* rule) {
  std::fprintf(stderr, "%s\n", rule);
  std::abort();
}

#endif  // DJVU_SPLIT_SCRIPT_FUZZ_ORACLE_H_
