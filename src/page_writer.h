#ifndef DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_
#define DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

// The program starts itself with this option to write the pages of one
// document that it reads itself, so that -j splits several such documents
// side by side as it does djvused's: "--write-pages-here LIST DOC" writes
// the pages of LIST (as --pages takes it) into the current folder, under
// their numbers, and says nothing but why it could not.
inline constexpr std::string_view kWritePagesOption = "--write-pages-here";

// These pages, ascending and each once, as a list of ranges: "1-9,12".
std::string page_list_of(const std::vector<std::int32_t>& pages);

// The writer's work: the document read, and each page of the list written
// into the folder as a new file; 0, or 1 with why.
int write_pages_here(FileSystem& files, const std::string& document, std::string_view list,
                     FileSystem::Folder folder, std::string& why);

#endif  // DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_
