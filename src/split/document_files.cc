#include "split/document_files.h"

#include "messages/messages.h"
#include "platform/paths.h"

namespace {

// Reads of up to this many bytes are answered from one read of this many.
constexpr std::size_t kWindowSize = 64 * 1024;

}  // namespace

bool DocumentFiles::open(const std::string& document, std::string& why) {
  close();
  document_ = document;
  reader_ = files_.open_to_read(document);
  if (!reader_) why = files_.last_error();
  return reader_.has_value();
}

void DocumentFiles::close() {
  window_file_.reset();
  window_.clear();
  close_beside();
  if (folder_) files_.close_folder(*folder_);
  folder_.reset();
  if (reader_) files_.close_reader(*reader_);
  reader_.reset();
}

void DocumentFiles::close_beside() {
  if (beside_) files_.close_reader(*beside_);
  beside_.reset();
  beside_name_.clear();
}

DjvuDocument::ReadAt DocumentFiles::read_at() {
  return [this](const std::string& file, std::uint64_t offset, std::size_t size, std::string& into) {
    return read(file, offset, size, into);
  };
}

bool DocumentFiles::read(const std::string& file, std::uint64_t offset, std::size_t size, std::string& into) {
  failure_.clear();
  if (!reader_ || (!file.empty() && !is_name_in_folder(file))) return false;
  if (size > kWindowSize) return read_from_system(file, offset, size, into);
  // A window shorter than kWindowSize holds the file's end: it also answers
  // a read that runs past it.
  const bool in_window = window_file_ == file && offset >= window_offset_ &&
                         offset - window_offset_ <= window_.size() &&
                         (window_.size() < kWindowSize || offset - window_offset_ + size <= window_.size());
  if (!in_window) {
    window_file_.reset();
    window_.clear();
    if (!read_from_system(file, offset, kWindowSize, window_)) return false;
    window_offset_ = offset;
    window_file_ = file;
  }
  const auto from = static_cast<std::size_t>(offset - window_offset_);
  into.append(window_, from, size);
  return true;
}

bool DocumentFiles::read_from_system(const std::string& file, std::uint64_t offset, std::size_t size,
                                     std::string& into) {
  const bool read =
      file.empty() ? files_.read_at(*reader_, offset, size, into) : read_beside(file, offset, size, into);
  if (!read) failure_ = files_.last_error();
  return read;
}

bool DocumentFiles::read_beside(const std::string& file, std::uint64_t offset, std::size_t size,
                                std::string& into) {
  if (!beside_ || beside_name_ != file) {
    close_beside();
    // The folder that the document's path names it in: links on the way
    // to that folder are followed, as the document's open followed them.
    if (!folder_) folder_ = files_.open_folder(files_.resolved_path(parent_path(document_)));
    if (!folder_) return false;
    beside_ = files_.open_to_read_in(*folder_, file);
    if (!beside_) return false;
    beside_name_ = file;
  }
  return files_.read_at(*beside_, offset, size, into);
}

std::string DocumentFiles::why_not_read() const {
  return failure_.empty() ? tr("it no longer reads as it did when the split began") : failure_;
}
