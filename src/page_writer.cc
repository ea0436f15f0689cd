#include "page_writer.h"

#include <optional>

#include "djvu_document.h"
#include "document_files.h"
#include "page_selection.h"
#include "run_folder.h"

std::string page_list_of(const std::vector<std::int32_t>& pages) {
  std::string list;
  for (std::size_t first = 0; first < pages.size();) {
    std::size_t last = first;
    while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1) ++last;
    if (!list.empty()) list += ',';
    list += std::to_string(pages[first]);
    if (last > first) list += '-' + std::to_string(pages[last]);
    first = last + 1;
  }
  return list;
}

int write_pages_here(FileSystem& files, const std::string& document, std::string_view list,
                     FileSystem::Folder folder, std::string& why) {
  const std::optional<PageSelection> selection = PageSelection::parse(list, why);
  if (!selection) return 1;
  DocumentFiles document_files(files);
  if (!document_files.open(document, why)) {
    why = "cannot open " + document + ": " + why;
    return 1;
  }
  const std::optional<DjvuDocument> read = DjvuDocument::read(document_files.read_at(), why);
  if (!read) {
    why = "cannot read " + document + " as at first: " + why;
    return 1;
  }
  for (const std::int32_t page : selection->pages_of(read->page_count())) {
    const std::optional<std::string> bytes = read->page(document_files.read_at(), page);
    if (!bytes) {
      why = "cannot read page " + std::to_string(page) + ": " + document_files.why_not_read();
      return 1;
    }
    const std::string name = RunFolder::page_name(page);
    if (files.write_new_file(folder, name, *bytes) != FileSystem::Made::kMade) {
      why = "cannot write " + name + ": " + files.last_error();
      return 1;
    }
  }
  return 0;
}
