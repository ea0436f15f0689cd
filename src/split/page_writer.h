#ifndef DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_
#define DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "djvu/djvu_document.h"
#include "platform/file_system.h"
#include "split/document_files.h"

// Pages of a document that the program reads itself, and the folder they
// go to.
struct PagesToWrite {
  const DjvuDocument& document;
  DocumentFiles& document_files;  // what the document is read from
  const std::vector<std::int32_t>& pages;
  FileSystem::Folder output;  // held open
  std::string output_path;    // for messages
};

// Writes the pages into their output folder, each as a new file under its
// number, as djvused's save-page-with writes it: checked to be whole as
// djvused's pages are, then read back as FileSystem::write_new_file does.
// Asks STOPPED before each page. False, with why ("cannot write PATH: ...",
// "interrupted"), where not every page is there as written; what it wrote
// stays for the caller to remove.
bool write_pages(FileSystem& files, const PagesToWrite& to_write, const std::function<bool()>& stopped,
                 std::string& why);

#endif  // DJVU_SPLIT_SCRIPT_PAGE_WRITER_H_
