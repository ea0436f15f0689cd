#ifndef DJVU_SPLIT_SCRIPT_MESSAGE_CATALOG_H_
#define DJVU_SPLIT_SCRIPT_MESSAGE_CATALOG_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plural rule of a catalog's header, "nplurals=N; plural=EXPR;": EXPR in
// C's syntax over n (unsigned integer literals, parentheses, ?:, ||, &&, ==,
// !=, <, >, <=, >=, +, -, *, /, %, !), read once and then evaluated for any
// count. Arithmetic wraps as unsigned long does, and a division or
// remainder by zero is 0, never undefined.
class PluralRule {
 public:
  // The rule a header's Plural-Forms field gives; nothing when the field is
  // malformed (an unknown word or character, unbalanced parentheses, a
  // number too large, nplurals of 0 or past 100, words after the
  // expression, an expression of more than a few hundred parts or nested
  // more than fifty deep).
  static std::optional<PluralRule> parse(std::string_view plural_forms);

  unsigned long plural_count() const { return plural_count_; }
  // The form EXPR gives for count, which may be plural_count() or more in a
  // wrong rule; the caller decides what then.
  unsigned long evaluate(unsigned long count) const;

 private:
  enum class Op : std::uint8_t {
    kCount,
    kNumber,
    kNot,
    kMultiply,
    kDivide,
    kRemainder,
    kAdd,
    kSubtract,
    kLess,
    kGreater,
    kLessOrEqual,
    kGreaterOrEqual,
    kEqual,
    kNotEqual,
    kAnd,
    kOr,
    kChoice
  };
  // A part of the expression; its operands are parts that come before it.
  struct Node {
    Op op;
    unsigned long number;
    std::uint16_t first, second, third;
  };
  class Parser;

  unsigned long evaluate_node(std::size_t index, unsigned long count) const;

  unsigned long plural_count_ = 0;
  std::vector<Node> nodes_;  // the last is the whole expression
};

// A GNU message catalog (.mo) held in memory: the translations of a
// language, looked up by their English. The bytes stay the caller's and must
// outlive the catalog; every offset and length in them is checked when the
// catalog is read, so that a damaged one is refused whole.
class MessageCatalog {
 public:
  // The catalog those bytes hold, in either byte order; nothing when they
  // are not a whole, well-formed catalog.
  static std::optional<MessageCatalog> read(std::string_view bytes);

  // The translation of message, or nothing when the catalog has none (an
  // empty translation counts as none). What is found ends in a zero byte
  // within the catalog's bytes, so that its data() is a C string.
  std::optional<std::string_view> find(std::string_view message) const;
  // The translation for count of the message whose English forms are
  // singular and plural, in the form plural_form(count) names; nothing when
  // the catalog has no entry with those two forms, or the entry lacks that
  // form or leaves it empty. It too is a C string.
  std::optional<std::string_view> find_plural(std::string_view singular, std::string_view plural,
                                              unsigned long count) const;
  // The form the catalog's rule chooses for count; the English rule's (0
  // for one, else 1) where the header has no readable rule, or its rule
  // chooses a form past the number it names.
  unsigned long plural_form(unsigned long count) const;

 private:
  MessageCatalog() = default;

  // The original (English) and the translation of each entry, each with its
  // forms apart by zero bytes, and checked to lie within the bytes.
  struct Entry {
    std::string_view original;
    std::string_view translation;
  };
  // The entry whose original's first form is key, found by halving: msgfmt
  // writes the entries sorted by that form's bytes, and read() checks it.
  const Entry* entry_of(std::string_view key) const;

  std::vector<Entry> entries_;
  std::optional<PluralRule> rule_;
};

// The language whose catalog is to speak, of those has_catalog says there
// are catalogs of ("ll_CC" or "ll"); empty for English. language_list is
// GNU's LANGUAGE, such as "ru_RU:en": its entries in turn, each with any
// ".codeset" or "@modifier" left out, and each tried as "ll_CC" and then as
// "ll"; an entry "C", "POSIX", "en" or "en_CC" means English. The first entry that
// has a catalog or means English decides. Where none does, the same for
// interface_language, the user's language as "ll_CC" or "ll" (empty when
// unknown).
std::string choose_catalog_language(std::string_view language_list, std::string_view interface_language,
                                    const std::function<bool(std::string_view)>& has_catalog);

#endif  // DJVU_SPLIT_SCRIPT_MESSAGE_CATALOG_H_
