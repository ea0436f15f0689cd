// The floor for djvu-split-document: the least a program can do to write the
// same pages. It reads the document with the program's own reader, from one
// read of the whole file, and writes each page into DIR/output/NNNN.djvu with
// open, write and close; no claim of DIR, no marker, no script, no check of
// the pages, no message. Linux only, like the benchmark.
// Usage: split_floor DOC.djvu DIR

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "djvu/djvu_document.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: split_floor DOC.djvu DIR\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const DjvuDocument::ReadAt read_at = [&bytes](const std::string& name, std::uint64_t offset,
                                                std::size_t size, std::string& into) {
    if (!name.empty()) return false;
    if (offset < bytes.size()) into.append(bytes, static_cast<std::size_t>(offset), size);
    return true;
  };
  std::string why;
  const std::optional<DjvuDocument> document = DjvuDocument::read(read_at, why);
  const std::string output = std::string(argv[2]) + "/output";
  if (!document || ::mkdir(argv[2], 0777) != 0 || ::mkdir(output.c_str(), 0777) != 0) {
    std::fprintf(stderr, "cannot split %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  std::string saved;
  DjvuDocument::Buffers buffers;
  for (std::int32_t page = 1; page <= document->page_count(); ++page) {
    const bool read = document->page(read_at, page, saved, buffers);
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.djvu", static_cast<int>(page));
    const int fd = ::open((output + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (!read || fd < 0 || ::write(fd, saved.data(), saved.size()) != static_cast<ssize_t>(saved.size()) ||
        ::close(fd) != 0) {
      std::fprintf(stderr, "cannot write page %d\n", static_cast<int>(page));
      return 1;
    }
  }
  return 0;
}
