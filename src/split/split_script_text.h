#ifndef DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes that djvu-split-script writes into "script.txt" for the page
// count, made by the same code in memory.
std::string split_script_text(std::int32_t page_count);

// Where the script's save lines put the pages: in output, as the tool
// writes them, or, for a djvused started in the output folder and given no
// path to walk, by their file names alone.
enum class SavedIn { kOutput, kCurrentFolder };

// The script of these pages alone (ascending, each once), in the same
// format: what a selection of pages saves.
std::string split_script_text_of(const std::vector<std::int32_t>& pages, SavedIn saved_in = SavedIn::kOutput);

// The count that djvu-split-script reads from "n.txt" holding this text, by
// the same code: nothing where the text holds none.
std::optional<std::int32_t> page_count_in_text(std::string_view text);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_TEXT_H_
