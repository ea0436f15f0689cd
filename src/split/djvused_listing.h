#ifndef DJVU_SPLIT_SCRIPT_DJVUSED_LISTING_H_
#define DJVU_SPLIT_SCRIPT_DJVUSED_LISTING_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The page titles in what djvused prints for "ls" (with -u, in UTF-8), one
// line per file of the document:
//      2 P       95  page-2.djvu T=ii
//      A       12  shared_anno.iff
// A page's title follows " T=" after its file's name, where it has one of
// its own; a line break in a title goes on into the next line. The titles
// of pages 1 to PAGE_COUNT, "" for a page with none; nothing where the
// listing does not list exactly those pages, in order. Text before the
// first listed file (the count of "n") is passed over.
std::optional<std::vector<std::string>> page_titles_in_listing(std::string_view listing,
                                                               std::int32_t page_count);

#endif  // DJVU_SPLIT_SCRIPT_DJVUSED_LISTING_H_
