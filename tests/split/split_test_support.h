#ifndef DJVU_SPLIT_SCRIPT_TESTS_SPLIT_TEST_SUPPORT_H_
#define DJVU_SPLIT_SCRIPT_TESTS_SPLIT_TEST_SUPPORT_H_

// What the tests of the one-step split share beyond the library of
// fake_library.h.

#include <cstddef>

// What a run writes before the pages: its marker. The script comes last.
std::size_t bytes_before_pages();

#endif  // DJVU_SPLIT_SCRIPT_TESTS_SPLIT_TEST_SUPPORT_H_
