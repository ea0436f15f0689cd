#include <gtest/gtest.h>

#include <string>

#include "platform/code_page-win32.h"

namespace {

constexpr DWORD kErrInvalidChars = 0x00000080;  // WC_ERR_INVALID_CHARS

// WideCharToMultiByte as Windows documents it for UTF-8 and UTF-7, which
// Wine does not enforce: any flag but WC_ERR_INVALID_CHARS (UTF-8 only), or
// a used-default flag, fails the call.
int WINAPI as_windows_documents_it(UINT code_page, DWORD flags, LPCWCH text, int length, LPSTR bytes,
                                   int size, LPCCH default_char, LPBOOL used_default) {
  if (code_page == CP_UTF8 || code_page == CP_UTF7) {
    const DWORD allowed = code_page == CP_UTF8 ? kErrInvalidChars : 0;
    if ((flags & ~allowed) != 0 || default_char != nullptr || used_default != nullptr) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  }
  return WideCharToMultiByte(code_page, flags, text, length, bytes, size, default_char, used_default);
}

struct CodePageCase {
  UINT code_page;
  std::wstring text;
  bool holds;
};

// djvused.exe can be given a name only where the ANSI code page holds every
// letter of it; with UTF-8 as that code page (Windows 10 1903 and later) it
// holds them all.
TEST(CodePageHolds, TellsWhichNamesTheAnsiCodePageHolds) {
  const CodePageCase cases[] = {
      {CP_UTF8, L"D:\\Книги\\Война и мир.djvu", true},
      {CP_UTF8, L"D:\\本棚\\東京 & 大阪.djvu", true},
      {CP_UTF8, L"D:\\plain\\book.djvu", true},
      {CP_UTF8, std::wstring(L"D:\\") + wchar_t(0xD800) + L".djvu", false},  // a lone surrogate
      {1252, L"D:\\café\\Lévy.djvu", true},
      {1252, L"D:\\Книги\\book.djvu", false},
      {1252, L"D:\\Łódź.djvu", false},  // no best-fit "L" or "o" stands in
      {1251, L"D:\\Книги\\Война и мир.djvu", true},
      {1251, L"D:\\東京.djvu", false},
      {932, L"D:\\本棚\\東京.djvu", true},
      {932, L"D:\\Книга.djvu", true},
      {932, L"D:\\Straße.djvu", false},
  };
  for (const CodePageCase& test : cases) {
    SCOPED_TRACE("code page " + std::to_string(test.code_page) + ", case " + std::to_string(&test - cases));
    EXPECT_EQ(code_page_holds(test.code_page, test.text, as_windows_documents_it), test.holds);
  }
}

}  // namespace
