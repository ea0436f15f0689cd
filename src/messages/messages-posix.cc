// GNU gettext behind the message calls, as the C library has it: the
// catalogs are installed under the locale folder named at build time.

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "messages/messages.h"

namespace {

constexpr const char* kTextDomain = "djvu-split-script";

}  // namespace

const char* tr(const char* message) { return dgettext(kTextDomain, message); }

const char* tr_plural(const char* singular, const char* plural, unsigned long count) {
  return dngettext(kTextDomain, singular, plural, count);
}

void choose_message_language() {
  // The character set comes with the language, so that gettext gives the
  // words in the terminal's encoding; numbers and sorting stay as in C.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // The tests run the program from its build folder, whose catalogs are
  // not yet installed.
  const char* folder = std::getenv("DJVU_SPLIT_LOCALEDIR");
  bindtextdomain(kTextDomain, folder != nullptr && *folder != '\0' ? folder : INSTALLED_LOCALE_FOLDER);
}
