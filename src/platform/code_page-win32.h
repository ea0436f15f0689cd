#ifndef DJVU_SPLIT_SCRIPT_CODE_PAGE_WIN32_H_
#define DJVU_SPLIT_SCRIPT_CODE_PAGE_WIN32_H_

#include <windows.h>

#include <string_view>

// WideCharToMultiByte's shape, so that a test can put a stricter one in its
// place.
using WideToMultiByte = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);

// Whether every character of the text has a byte sequence in the code page,
// not a best-fit stand-in. UTF-8 holds any text, but Windows takes only the
// flags 0 or WC_ERR_INVALID_CHARS and no used-default flag for it; other
// code pages report a character they lack through that flag.
bool code_page_holds(UINT code_page, std::wstring_view text, WideToMultiByte convert = WideCharToMultiByte);

#endif  // DJVU_SPLIT_SCRIPT_CODE_PAGE_WIN32_H_
