#ifndef DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The bytes that djvu-split-script writes into "script.txt" for the page
// count, made by the same code in memory.
std::string split_script_text(std::int32_t page_count);

// The same script for a djvused started in the output folder, which is
// given no path to walk: each page by its file name alone.
std::string split_script_text_in_output(std::int32_t page_count);

// The count that djvu-split-script reads from "n.txt" holding this text, by
// the same code: nothing where the text holds none.
std::optional<std::int32_t> page_count_in_text(std::string_view text);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_
