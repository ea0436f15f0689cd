#ifndef DJVU_SPLIT_SCRIPT_MESSAGES_H_
#define DJVU_SPLIT_SCRIPT_MESSAGES_H_

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

// The one-step split's words in its user's language. Every message it says
// goes through tr or tr_plural, where xgettext finds it for po/'s template.
// Until choose_message_language has run, and for a language without a
// catalog, each gives back the English it is called with.
const char* tr(const char* message);
// The form of a message for count: English has one for 1 and one for the
// rest, Russian three ("1 страница", "2 страницы", "5 страниц").
const char* tr_plural(const char* singular, const char* plural, unsigned long count);
// The same for a count of another integer type: a number of pages or
// documents, never negative.
template <std::integral Count>
const char* tr_plural(const char* singular, const char* plural, Count count) {
  return tr_plural(singular, plural, static_cast<unsigned long>(count));
}

// Takes the language from the user's settings: LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG on POSIX; LANGUAGE, else the user's interface
// language, on Windows. One implementation per platform.
void choose_message_language();

// The pattern with each "%s" replaced by the next of values and each "%N$s"
// by the Nth, so that a translation may put them in another order; "%%" is
// "%".
std::string format_message(std::string_view pattern, std::initializer_list<std::string_view> values);

// How a clause follows the message it adds to: after a comma where it goes
// on with what the message says ("saved 9 pages in DIR", "3 named after
// their titles"), after a semicolon where it tells something more.
enum class Clause { kGoesOn, kTellsMore };
// MESSAGE and CLAUSE, each whole in the catalog, joined as the language
// joins them.
std::string with_clause(std::string_view message, Clause clause, std::string_view words);

#endif  // DJVU_SPLIT_SCRIPT_MESSAGES_H_
