// Times djvu-split-document's check of the saved pages on its own: reads
// every page file of a folder and checks it, as the program does after a
// split. Prints the files checked and the wall time in milliseconds.
// Usage: check_pages OUTPUT_DIR

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "djvu/saved_page_check.h"
#include "platform/file_system.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_pages OUTPUT_DIR\n");
    return 2;
  }
  RealFileSystem files;
  const auto names = files.list_folder(argv[1]);
  if (!names) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::size_t whole = 0;
  for (const std::string& name : *names) {
    const auto contents = files.read_file(join_path(argv[1], name), SIZE_MAX);
    if (contents && check_saved_page(*contents) == SavedPage::kWhole) ++whole;
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu of %zu pages whole, checked in %.1f ms\n", whole, names->size(), took.count());
  return whole == names->size() ? 0 : 1;
}
