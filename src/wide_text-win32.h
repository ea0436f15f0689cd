/*
 * Converts text between UTF-8 and the UTF-16 the Windows wide calls take; each way asks the
 * platform first for the converted length, then fills a string of exactly that length.
 */
#ifndef DJVU_SPLIT_SCRIPT_WIDE_TEXT_WIN32_H_
#define DJVU_SPLIT_SCRIPT_WIDE_TEXT_WIN32_H_

#include <windows.h>

#include <string>
#include <string_view>

// The wide calls take UTF-16; everything above the platform layer is UTF-8.
inline std::wstring to_wide(std::string_view text) {
  // Empty input returns at once, since the platform refuses a length of 0.
  if (text.empty()) return {};
  // With no output buffer this yields the count of UTF-16 units needed: "é", two UTF-8 bytes,
  // gives 1.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

inline std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Here the count is of UTF-8 bytes: one UTF-16 unit for "é" gives 2.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

#endif  // DJVU_SPLIT_SCRIPT_WIDE_TEXT_WIN32_H_
