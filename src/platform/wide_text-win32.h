/*
 * Converts text between the UTF-8 used above this layer and the UTF-16 the wide Win32 calls take,
 * each time asking for the length first and then converting into a buffer of that size. Also turns
 * a Win32 error code into trimmed message text.
 */
#ifndef DJVU_SPLIT_SCRIPT_WIDE_TEXT_WIN32_H_
#define DJVU_SPLIT_SCRIPT_WIDE_TEXT_WIN32_H_

#include <windows.h>

#include <string>
#include <string_view>

// The wide calls take UTF-16; everything above the platform layer is UTF-8.
inline std::wstring to_wide(std::string_view text) {
  // Empty input returns early, because the conversion call rejects a zero length rather than
  // returning an empty result.
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

inline std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

// The system's own words for an error code, as FormatMessage gives them.
inline std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // System messages end in a period and a line break; these are trimmed so that the text can sit
  // inside a sentence.
  while (!words.empty() &&
         (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  // A code with no message text, e.g. 1234, gives "error 1234".
  return words.empty() ? "error " + std::to_string(error) : to_utf8(words);
}

#endif  // DJVU_SPLIT_SCRIPT_WIDE_TEXT_WIN32_H_
