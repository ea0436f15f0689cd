/*
 * Writes the chosen pages of one document into a folder, one new file per page, and checks each
 * file by reading it back. write_pages takes the pages in list order, checks stopped() before each
 * one, and puts the first failure into why, naming the page or path. Pages written before a
 * failure are left in place.
 */
#include "page_writer.h"

#include <optional>

#include "paths.h"
#include "run_folder.h"

namespace {

// Why the page is not there as written; empty where it is.
std::string write_and_read_back(FileSystem& files, FileSystem::Folder folder, const std::string& name,
                                const std::string& bytes) {
  // Any outcome other than kMade counts as a failure, explained by last_error.
  if (files.write_new_file(folder, name, bytes) != FileSystem::Made::kMade) return files.last_error();
  const std::optional<std::string> written = files.read_file_in(folder, name, bytes.size() + 1);
  if (!written) return "cannot read it back: " + files.last_error();
  if (*written == bytes) return "";
  // A shorter copy reads as cut short; an equal or longer one with different bytes reads as other
  // than written.
  return written->size() < bytes.size() ? "it reads back cut short" : "it reads back other than written";
}

}  // namespace

bool write_pages(FileSystem& files, const DjvuDocument& document, DocumentFiles& document_files,
                 const std::vector<std::int32_t>& pages, FileSystem::Folder folder,
                 const std::string& folder_path, const std::function<bool()>& stopped, std::string& why) {
  for (const std::int32_t page : pages) {
    if (stopped()) {
      why = "interrupted";
      return false;
    }
    const std::optional<std::string> bytes = document.page(document_files.read_at(), page);
    if (!bytes) {
      why = "cannot read page " + std::to_string(page) + ": " + document_files.why_not_read();
      return false;
    }
    const std::string name = RunFolder::page_name(page);
    const std::string failure = write_and_read_back(files, folder, name, *bytes);
    if (!failure.empty()) {
      why = "cannot write " + join_path(folder_path, name) + ": " + failure;
      return false;
    }
  }
  return true;
}
