// The message calls on Windows: English until the catalogs are carried.

#include "messages.h"

const char* tr(const char* message) { return message; }

const char* tr_plural(const char* singular, const char* plural, unsigned long count) {
  return count == 1 ? singular : plural;
}

void choose_message_language() {}
