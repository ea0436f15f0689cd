#ifndef DJVU_SPLIT_SCRIPT_DOCUMENT_FILES_H_
#define DJVU_SPLIT_SCRIPT_DOCUMENT_FILES_H_

#include <optional>
#include <string>

#include "djvu/djvu_document.h"
#include "platform/file_system.h"

// The files of a document that the program reads itself, open for reading:
// the document, and for an indirect one the files beside it, each opened in
// the document's folder as it is needed, never through a link. One of those
// stays open at a time, as a book of thousands of pages has as many files.
class DocumentFiles {
 public:
  explicit DocumentFiles(FileSystem& files) : files_(files) {}
  ~DocumentFiles() { close(); }
  DocumentFiles(const DocumentFiles&) = delete;
  DocumentFiles& operator=(const DocumentFiles&) = delete;

  // Opens the document at this path (from the root); false, with the
  // system's words in why, where it cannot be.
  bool open(const std::string& document, std::string& why);
  void close();
  // Reads what open opened, while it stays open.
  DjvuDocument::ReadAt read_at();
  // The system's words for why the last read failed; empty where it did
  // not, or where it was refused before the system was asked.
  const std::string& failure() const { return failure_; }
  // Why a page could not be read again: the system's words, or, where the
  // system read it, that its bytes changed since.
  std::string why_not_read() const;

 private:
  bool read(const std::string& file, std::uint64_t offset, std::size_t size, std::string& into);
  bool read_from_system(const std::string& file, std::uint64_t offset, std::size_t size, std::string& into);
  bool read_beside(const std::string& file, std::uint64_t offset, std::size_t size, std::string& into);
  void close_beside();

  FileSystem& files_;
  std::string document_;
  std::optional<FileSystem::Reader> reader_;
  std::optional<FileSystem::Folder> folder_;  // the document's, once a file beside it is read
  std::string beside_name_;
  std::optional<FileSystem::Reader> beside_;  // the file beside it read last
  std::string failure_;
  // The bytes of one file from window_offset_ on, read at once: a page's
  // chunks, and the pages that follow it, come from memory.
  std::optional<std::string> window_file_;  // "" for the document
  std::uint64_t window_offset_ = 0;
  std::string window_;
};

#endif  // DJVU_SPLIT_SCRIPT_DOCUMENT_FILES_H_
