#include "platform/code_page-win32.h"

#ifndef WC_ERR_INVALID_CHARS
#define WC_ERR_INVALID_CHARS 0x00000080  // Vista's headers have it; XP never has UTF-8 as its code page
#endif

bool code_page_holds(UINT code_page, std::wstring_view text, WideToMultiByte convert) {
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  if (code_page == CP_UTF8 || code_page == CP_UTF7) {
    // Fails only on a lone surrogate, which no code page holds.
    return convert(code_page, code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0, text.data(), length, nullptr,
                   0, nullptr, nullptr) > 0;
  }
  BOOL lost = FALSE;
  return convert(code_page, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &lost) > 0 &&
         !lost;
}
