// djvu-split-document: splits DjVu documents into one document per page
// with djvused; --help tells how.

#include "split/split_document_main.h"

int main(int argc, char** argv) { return split_document_main({argv + 1, argv + argc}); }
