#ifndef DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_
#define DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "djvu/djvu_document.h"
#include "split/document_files.h"
#include "platform/file_system.h"

// Writes these pages of a document that the program reads itself into
// FOLDER (whose path is FOLDER_PATH, for messages), each as a new file under
// its number, as djvused's save-page-with writes it: checked to be whole as
// djvused's pages are, then read back as FileSystem::write_new_file does.
// Asks STOPPED before each page. False, with why ("cannot write PATH: ...",
// "interrupted"), where not every page is there as written; what it wrote
// stays for the caller to remove.
bool write_pages(FileSystem& files, const DjvuDocument& document, DocumentFiles& document_files,
                 const std::vector<std::int32_t>& pages, FileSystem::Folder folder,
                 const std::string& folder_path, const std::function<bool()>& stopped, std::string& why);

#endif  // DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_
