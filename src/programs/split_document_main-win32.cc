// djvu-split-document: splits DjVu documents into one document per page
// with djvused; /? tells how.

#include "platform/wide_text-win32.h"
#include "split/split_document_main.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) arguments.push_back(to_utf8(argv[index]));
  return split_document_main(arguments);
}
