#include "split/page_writer.h"

#include <optional>

#include "djvu/saved_page_check.h"
#include "messages/messages.h"
#include "platform/paths.h"
#include "tool/split_script_file.h"

bool write_pages(FileSystem& files, const PagesToWrite& to_write, const std::function<bool()>& stopped,
                 std::string& why) {
  const DjvuDocument& document = to_write.document;
  DocumentFiles& document_files = to_write.document_files;
  // Kept from page to page: once the largest page has been met, a page
  // costs no allocation.
  std::string bytes;
  DjvuDocument::Buffers buffers;
  const DjvuDocument::ReadAt read_at = document_files.read_at();
  for (const std::int32_t page : to_write.pages) {
    if (stopped()) {
      // TRANSLATORS: why a split stopped, after the document's name, as in
      // "book.djvu: interrupted".
      why = tr("interrupted");
      return false;
    }
    if (!document.page(read_at, page, bytes, buffers)) {
      // TRANSLATORS: a page's number, then why it cannot be read.
      why = format_message(tr("cannot read page %s: %s"),
                           {std::to_string(page), document_files.why_not_read()});
      return false;
    }
    // Checked as djvused's pages are, before any byte is written.
    if (const SavedPage state = check_saved_page(bytes); state != SavedPage::kWhole) {
      // TRANSLATORS: a page's number, then what is wrong with the page, as in
      // "page 3 as read is cut short".
      why = format_message(tr("page %s as read %s"), {std::to_string(page), describe(state)});
      return false;
    }
    const std::string name(page_file_name(page).view());
    if (files.write_new_file(to_write.output, name, bytes) != FileSystem::Made::kMade) {
      why = format_message(tr("cannot write %s: %s"),
                           {join_path(to_write.output_path, name), files.last_error()});
      return false;
    }
  }
  return true;
}
