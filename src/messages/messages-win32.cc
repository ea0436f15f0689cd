// The message calls on Windows: djvu-split-document carries its catalogs as
// resources of its own (RCDATA named MESSAGES_ and the language, upper
// case, such as MESSAGES_RU), and speaks the language that LANGUAGE names,
// else the user's interface language.

#include <windows.h>

#include <string>
#include <string_view>

#include "messages/message_catalog.h"
#include "messages/messages.h"
#include "platform/wide_text-win32.h"

namespace {

// Set once, before the run starts any thread, and only read after that; it
// lives as long as the program.
const MessageCatalog* catalog = nullptr;

// The bytes of the program's own catalog of language, which Windows maps
// with the program and keeps for as long as it runs.
std::string_view carried_catalog(std::string_view language) {
  std::wstring name = L"MESSAGES_";
  for (const char c : language) name += static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  HRSRC found = FindResourceW(nullptr, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  return bytes != nullptr ? std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found))
                          : std::string_view();
}

// The user's interface language as "ll_CC", or "ll" where Windows names no
// country for it.
std::string interface_language() {
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  wchar_t language[16] = {};
  wchar_t country[16] = {};
  if (GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, language, 16) == 0) return {};
  std::string name = to_utf8(language);
  if (GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, country, 16) != 0 && country[0] != L'\0') {
    name += '_';
    name += to_utf8(country);
  }
  return name;
}

std::string environment_variable(const wchar_t* name) {
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(name, value, 256);
  return length > 0 && length < 256 ? to_utf8(std::wstring_view(value, length)) : std::string();
}

}  // namespace

const char* tr(const char* message) {
  if (catalog == nullptr) return message;
  const std::optional<std::string_view> translation = catalog->find(message);
  return translation ? translation->data() : message;
}

const char* tr_plural(const char* singular, const char* plural, unsigned long count) {
  if (catalog != nullptr) {
    const std::optional<std::string_view> translation = catalog->find_plural(singular, plural, count);
    if (translation) return translation->data();
  }
  return count == 1 ? singular : plural;
}

void choose_message_language() {
  const std::string language =
      choose_catalog_language(environment_variable(L"LANGUAGE"), interface_language(),
                              [](std::string_view candidate) { return !carried_catalog(candidate).empty(); });
  if (language.empty()) return;
  std::optional<MessageCatalog> read = MessageCatalog::read(carried_catalog(language));
  if (read) catalog = new MessageCatalog(std::move(*read));
}
