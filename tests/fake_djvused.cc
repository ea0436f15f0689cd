// A stand-in for djvused, to show that djvu-split-document serves djvused's
// pipes whatever it does. Like djvused, it reads commands from its standard
// input, holds back what it prints until it ends, and stops with status 10
// at the first page it does not have. FAKE_DJVUSED_PAGES says how many pages
// it has; each page it saves is a copy of FAKE_DJVUSED_PAGE. FAKE_DJVUSED
// says how it misbehaves:
//   flood        1 MiB of line ends to its output and 1 MiB of words to its
//                errors before it reads a command, then as djvused
//   dies         reads 64 bytes, says so, and ends with status 3
//   nonsense     prints "many pages" for the count
//   never-reads  writes 1 MiB of line ends to its output, never reads its
//                input, and ends with status 0
// Usage, as djvu-split-document runs djvused: djvused DOCUMENT

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void write_block(std::FILE* stream, char c, std::size_t size) {
  const std::string block(4096, c);
  for (std::size_t written = 0; written < size; written += block.size()) {
    std::fwrite(block.data(), 1, block.size(), stream);
  }
  std::fflush(stream);
}

}  // namespace

int main() {
  const std::string mode = environment("FAKE_DJVUSED");
  const int pages = std::atoi(environment("FAKE_DJVUSED_PAGES").c_str());
  constexpr std::size_t kMebibyte = 1 << 20;
  if (mode == "never-reads") {
    write_block(stdout, '\n', kMebibyte);
    return 0;
  }
  if (mode == "flood") {
    write_block(stdout, '\n', kMebibyte);
    write_block(stderr, 'x', kMebibyte);
  }
  if (mode == "dies") {
    char some[64];
    if (std::fread(some, 1, sizeof some, stdin) == 0) std::fputs("fake djvused: no input\n", stderr);
    std::fputs("fake djvused: dying\n", stderr);
    return 3;
  }
  std::ifstream page_file(environment("FAKE_DJVUSED_PAGE"), std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(page_file)), std::istreambuf_iterator<char>());
  std::string held;  // what it prints, held back until it ends
  char line[512];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::string command(line);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    if (command == "n") {
      held += mode == "nonsense" ? "many pages\n" : std::to_string(pages) + "\n";
    } else if (command.rfind("select ", 0) == 0 && std::atoi(command.c_str() + 7) > pages) {
      std::fputs(held.c_str(), stdout);
      std::fprintf(stderr, "*** page \"%s\" not found\n", command.c_str() + 7);
      return 10;
    } else if (command.rfind("save-page-with  ", 0) == 0) {
      std::ofstream saved(command.substr(16), std::ios::binary);
      saved << page;
    }
  }
  std::fputs(held.c_str(), stdout);
  return 0;
}
