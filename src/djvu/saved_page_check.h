#ifndef DJVU_SPLIT_SCRIPT_SAVED_PAGE_CHECK_H_
#define DJVU_SPLIT_SCRIPT_SAVED_PAGE_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>

// What a page file that djvused saved holds. djvused reports success even
// when its writes fail, so a page counts as saved only once its bytes show
// it whole.
enum class SavedPage {
  kWhole,          // one DjVu page, every chunk inside the FORM and the FORM the whole file
  kEmpty,          // no bytes at all
  kNotDjvu,        // does not begin with "AT&TFORM"
  kCutShort,       // the FORM, or a chunk in it, claims more bytes than there are
  kTrailingBytes,  // bytes after the end of the FORM
  kNotOnePage,     // a document of no page or of several pages
};

// Checks the contents of a saved page file: "AT&T", then one FORM chunk
// whose length is the rest of the file, of type DJVU (a page), or DJVM (a
// bundle, as djvused saves a page that shares data with others) holding
// exactly one FORM:DJVU. Every chunk inside must fit, padded to an even
// length as IFF files are.
SavedPage check_saved_page(std::string_view contents);

// Words for a message: "is empty", "is cut short", ...
std::string describe(SavedPage state);

#endif  // DJVU_SPLIT_SCRIPT_SAVED_PAGE_CHECK_H_
