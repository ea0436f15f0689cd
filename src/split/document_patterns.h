#ifndef DJVU_SPLIT_SCRIPT_DOCUMENT_PATTERNS_H_
#define DJVU_SPLIT_SCRIPT_DOCUMENT_PATTERNS_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/name_patterns.h"
#include "split/split_arguments.h"

// parse_split_arguments, with each document given as a pattern (* or ? in
// its last name, naming no file itself) replaced first by the files it
// matches, as patterns.names_matching gives them; a pattern that matches
// nothing, or whose folder cannot be read, refuses the call, naming it.
// Only what the parser takes as a document is expanded: neither an
// option's value nor DIR of "DOC DIR", nor an argument that begins with
// "-" before "--" unless it matches a file (the file would be a document),
// nor /?. A pattern as the second of two names is a document, never DIR:
// no folder's name holds * or ?. The call then reads as it would have with
// the files named one by one, as a POSIX shell gives them.
SplitRequest parse_split_arguments_with_patterns(
    const std::vector<std::string>& arguments, bool windows_conventions,
    const std::function<bool(const std::string&)>& is_existing_file, NamePatterns& patterns);

#endif  // DJVU_SPLIT_SCRIPT_DOCUMENT_PATTERNS_H_
