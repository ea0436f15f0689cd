#ifndef DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_

#include <cstdint>
#include <string>

// The bytes that djvu-split-script writes into "script.txt" for the page
// count, made by the same code in memory.
std::string split_script_text(std::int32_t page_count);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_
