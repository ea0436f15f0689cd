#ifndef DJVU_SPLIT_SCRIPT_SPLIT_DOCUMENT_MAIN_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_DOCUMENT_MAIN_H_

#include <string>
#include <vector>

// djvu-split-document on the host, with the arguments after the program's
// name: UTF-8 on Windows, bytes on POSIX. Returns the exit status, or ends
// the program as an interruption ends it.
int split_document_main(const std::vector<std::string>& arguments);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_DOCUMENT_MAIN_H_
