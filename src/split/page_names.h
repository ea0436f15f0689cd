#ifndef DJVU_SPLIT_SCRIPT_PAGE_NAMES_H_
#define DJVU_SPLIT_SCRIPT_PAGE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the saved pages are named: by number (0007.djvu), after their titles
// where they have them (ii.djvu), or by number then title (0007 ii.djvu).
enum class PageNaming { kNumber, kTitle, kNumberThenTitle };

// The longest name made of a title, in bytes of UTF-8 before " (0007)" and
// ".djvu" (after "0007 " where the number comes first): short enough for every file system here, and for the
// whole path to stay within what older Windows programs open.
inline constexpr std::size_t kMaxTitleNameBytes = 120;

// A title made into the start of a file name that both platforms take:
// valid UTF-8, with "_" for a character that Windows refuses (<>:"/\|?*),
// for a control or a direction mark and for a byte that is not UTF-8, a
// blank for a tab or a line break, no blank or dot in front (no hidden
// file), no blank or dot at the end, and at most kMaxTitleNameBytes bytes.
// Empty where nothing is left.
std::string name_of_title(std::string_view title);

// Whether Windows reserves the name for a device, with any extension: CON,
// PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (and with ¹, ² or ³), CONIN$,
// CONOUT$, in any case.
bool is_reserved_on_windows(std::string_view name);

// The name as Windows compares names, for the letters of the Latin, Greek
// and Cyrillic scripts: "Глава" and "ГЛАВА" are one name there.
std::string folded_name(std::string_view name);

// The file name of each page ("ii.djvu", "0007.djvu"): its title where
// titles[page - 1] is one, its number where it has none. Where names would
// be one name on Windows (the same title twice, titles that become one
// name, a title that is another saved page's number, a device's name),
// each of those pages is told apart by its number: "ii (0003).djvu". No two
// names returned are one.
std::vector<std::string> page_file_names(const std::vector<std::int32_t>& pages,
                                         const std::vector<std::string>& titles);

// The file name of each page with its number first, then its title made a
// name as name_of_title makes it: "0003 Preface.djvu"; "0003.djvu" for a
// page with no title, or none left once made safe. The number is every
// page's own and comes before a blank, so no two names are one, on Windows
// either, and none is a device's name.
std::vector<std::string> numbered_page_file_names(const std::vector<std::int32_t>& pages,
                                                  const std::vector<std::string>& titles);

#endif  // DJVU_SPLIT_SCRIPT_PAGE_NAMES_H_
