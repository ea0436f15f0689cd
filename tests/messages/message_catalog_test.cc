/*
 * Checks that MessageCatalog reads catalogs compiled by msgfmt in either byte order, finds
 * singular and plural translations, and refuses damaged images. It also checks that PluralRule
 * parses and evaluates Plural-Forms rules the way C would, and how choose_catalog_language picks a
 * language. Compiled fixtures come from the paths in the LITTLE_ENDIAN_CATALOG and
 * BIG_ENDIAN_CATALOG macros. catalog_of builds smaller images in memory, so a test can set any
 * header word with put_word. read_exactly copies each image into an ExactBuffer sized to the byte,
 * so any read past the image's end reaches unallocated memory.
 */
#include "messages/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/messages.h"

namespace {

using namespace std::string_literals;

// tests/fixtures/messages/ru.po, which msgfmt compiles as the tests are built.
std::string read_compiled_catalog(const char* path) {
  // Binary mode keeps the stream from translating line ends, which would shift every offset in the
  // image.
  std::ifstream file(path, std::ios::binary);
  // EXPECT_TRUE lets the function go on after a failure. An unopened stream yields an empty
  // string, so the caller's ASSERT_TRUE on the read reports it as well.
  EXPECT_TRUE(file) << path;
  // istreambuf_iterator copies every byte as it is, skipping nothing, up to the end of the stream.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
std::string little_endian_catalog() { return read_compiled_catalog(LITTLE_ENDIAN_CATALOG); }
std::string big_endian_catalog() { return read_compiled_catalog(BIG_ENDIAN_CATALOG); }

// The bytes in a buffer of exactly their size, so that AddressSanitizer
// catches a read past them.
class ExactBuffer {
 public:
  // memcpy is skipped for an empty view because its data() may be null, and memcpy with a null
  // pointer is undefined even for zero bytes. new char[0] still gives a valid allocation.
  explicit ExactBuffer(std::string_view bytes) : size_(bytes.size()), bytes_(new char[bytes.size()]) {
    if (size_ > 0) std::memcpy(bytes_.get(), bytes.data(), size_);
  }
  // No zero byte follows the view. A reader that looks for a terminator past the declared size
  // runs off the allocation.
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// Assigning a fresh ExactBuffer frees the previous allocation. The caller owns the buffer, so the
// bytes that the returned catalog was read from stay alive as long as the caller keeps it.
std::optional<MessageCatalog> read_exactly(std::string_view bytes, ExactBuffer& buffer) {
  buffer = ExactBuffer(bytes);
  return MessageCatalog::read(buffer.view());
}

// Bytes must already hold at + 4 bytes, because operator[] does not grow the string. For example,
// 0x950412de is written as de 12 04 95 in little-endian order and as 95 04 12 de in big-endian
// order, the two prefixes checked at the end of the first test.
void put_word(std::string& bytes, std::size_t at, std::uint32_t word, bool big_endian) {
  for (std::size_t index = 0; index < 4; ++index) {
    const std::size_t shift = 8 * (big_endian ? 3 - index : index);
    bytes[at + index] = static_cast<char>((word >> shift) & 0xff);
  }
}

// Reads little-endian only, so it is used on the little-endian fixture alone.
std::uint32_t word_of(std::string_view bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t index = 0; index < 4; ++index)
    word |= std::uint32_t{static_cast<unsigned char>(bytes[at + index])} << (8 * index);
  return word;
}

// A catalog laid out as msgfmt lays one out (header, the two tables, then
// the strings, each followed by a zero byte), of the entries in the order
// given, with no hash table.
std::string catalog_of(const std::vector<std::pair<std::string, std::string>>& entries,
                       bool big_endian = false) {
  // Word 4, the revision, stays zero. The hash table's size and offset also stay zero, which means
  // no hash table.
  const auto count = static_cast<std::uint32_t>(entries.size());
  // Space for the 28-byte header and two tables of 8-byte pairs (length, offset), one pair per
  // entry in each. With 3 entries that is 28 + 48 = 76 bytes, and the strings are appended after
  // them.
  std::string bytes(28 + 16 * entries.size(), '\0');
  put_word(bytes, 0, 0x950412de, big_endian);
  put_word(bytes, 8, count, big_endian);
  put_word(bytes, 12, 28, big_endian);
  put_word(bytes, 16, 28 + 8 * count, big_endian);
  for (std::size_t table = 0; table < 2; ++table) {
    for (std::size_t index = 0; index < entries.size(); ++index) {
      const std::string& text = table == 0 ? entries[index].first : entries[index].second;
      // Translations' pairs follow all the originals' pairs. With 3 entries, the second
      // translation's pair is at 28 + 8 * (3 + 1) = 60.
      const std::size_t at = 28 + 8 * (table * entries.size() + index);
      put_word(bytes, at, static_cast<std::uint32_t>(text.size()), big_endian);
      // The size before appending is where the string will start. The stored length leaves out the
      // zero byte appended after it, but it does count any zero inside the string, as in a plural
      // entry's "one\0other".
      put_word(bytes, at + 4, static_cast<std::uint32_t>(bytes.size()), big_endian);
      bytes += text;
      bytes += '\0';
    }
  }
  return bytes;
}

// The text that catalog_of stores as the translation of the "" entry, where Plural-Forms is looked
// for.
std::string header_with(std::string_view plural_forms) {
  return "Content-Type: text/plain; charset=UTF-8\n"s + std::string(plural_forms) + "\n";
}

// Russian's forms: 1 and 21, 101, 1000001 take the first; 2 to 4 and 22 to
// 24 the second; 0, 5 to 20, 25 to 30 and 111 the third.
struct PluralCase {
  unsigned long count;
  const char* form;
};
constexpr PluralCase kRussianPages[] = {
    {0, "%s страниц"},   {1, "%s страница"},       {2, "%s страницы"}, {4, "%s страницы"},
    {5, "%s страниц"},   {11, "%s страниц"},       {12, "%s страниц"}, {14, "%s страниц"},
    {21, "%s страница"}, {22, "%s страницы"},      {25, "%s страниц"}, {101, "%s страница"},
    {111, "%s страниц"}, {1000001, "%s страница"},
};

TEST(MessageCatalogTest, ReadsWhatMsgfmtWritesInEitherByteOrder) {
  for (const auto& [name, bytes] :
       {std::pair("little-endian", little_endian_catalog()), std::pair("big-endian", big_endian_catalog())}) {
    SCOPED_TRACE(name);
    // Starts empty; read_exactly replaces it with the image's copy.
    ExactBuffer buffer("");
    const std::optional<MessageCatalog> catalog = read_exactly(bytes, buffer);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->find("no such document: %s"), "нет такого документа: %s");
    // msgfmt sorts by bytes: upper case before lower case.
    EXPECT_EQ(catalog->find("Zebra"), "Зебра");
    EXPECT_EQ(catalog->find("apple"), "яблоко");
    // A translation that puts its values in another order.
    const std::optional<std::string_view> reordered =
        catalog->find("%s would go to %s, as %s does in this call");
    ASSERT_TRUE(reordered);
    // The expected text puts the third value first, then the second, then the first, so the
    // translation's positional directives must be honoured.
    EXPECT_EQ(format_message(*reordered, {"DOCUMENT.DJVU", "document-pages", "document.djvu"}),
              "document.djvu уже идёт в document-pages в этом вызове, и DOCUMENT.DJVU туда не пойдёт");
    // What is found is a C string.
    EXPECT_EQ(std::strlen(catalog->find("apple")->data()), std::string_view("яблоко").size());
    for (const PluralCase& expected : kRussianPages) {
      SCOPED_TRACE(expected.count);
      // The fixture's rule picks the forms listed in kRussianPages; for example, 111 gives 111 %
      // 10 == 1 but 111 % 100 == 11, so it takes the third form.
      EXPECT_EQ(catalog->find_plural("%s page", "%s pages", expected.count), expected.form);
    }
    // Messages it has no entry for, and the header, which is no message's.
    for (const std::string_view missing : {"no such document", "no such document: %s.", "apple ", "Apple",
                                           "zebra", "", "not translated yet"}) {
      // "" is the key of the header entry, and find must not hand the header out as a translation.
      // The other keys differ from real entries by a trailing space, a period, letter case, or a
      // missing suffix.
      EXPECT_EQ(catalog->find(missing), std::nullopt) << missing;
    }
    // Both the singular and the plural must match an entry, in that order, and a plain singular
    // entry is never found as a plural one.
    EXPECT_EQ(catalog->find_plural("%s page", "%s pagez", 1), std::nullopt);
    EXPECT_EQ(catalog->find_plural("%s pages", "%s page", 1), std::nullopt);
    EXPECT_EQ(catalog->find_plural("apple", "apples", 1), std::nullopt);
  }
  // The two really are in the two orders.
  EXPECT_EQ(little_endian_catalog().substr(0, 4), "\xde\x12\x04\x95");
  EXPECT_EQ(big_endian_catalog().substr(0, 4), "\x95\x04\x12\xde");
}

TEST(MessageCatalogTest, AnEmptyTranslationOrFormIsNone) {
  // The plural entry's translation has an empty first form. With plural=n%3, a count of 3 gives
  // form 0, which is empty and so none; 4 gives form 1 and 5 gives form 2.
  const std::string bytes = catalog_of({
      {"", header_with("Plural-Forms: nplurals=3; plural=n%3;")},
      {"%s file\0%s files"s, "\0два\0три"s},
      {"done", ""},
  });
  const std::optional<MessageCatalog> catalog = MessageCatalog::read(bytes);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->find("done"), std::nullopt);
  EXPECT_EQ(catalog->find_plural("%s file", "%s files", 3), std::nullopt);
  EXPECT_EQ(catalog->find_plural("%s file", "%s files", 4), "два");
  EXPECT_EQ(catalog->find_plural("%s file", "%s files", 5), "три");
}

TEST(MessageCatalogTest, FallsBackToTheEnglishRuleWhereTheHeaderHasNoUsableOne) {
  struct Case {
    const char* header;
    unsigned long count;
    unsigned long form;
  };
  // The English rule is n != 1: form 0 for 1, form 1 otherwise. The fallback is per count: with
  // plural=n and 4 forms, count 3 gives 3 from the rule, count 4 gives 4, which is past the last
  // form, so it falls back to 1, and count 1 stays 1 from the rule.
  const Case cases[] = {
      // No Plural-Forms at all.
      {"Content-Type: text/plain; charset=UTF-8\n", 0, 1},
      {"Content-Type: text/plain; charset=UTF-8\n", 1, 0},
      {"Content-Type: text/plain; charset=UTF-8\n", 7, 1},
      // One that cannot be read.
      {"Plural-Forms: nplurals=3; plural=n %% 3;\n", 1, 0},
      {"Plural-Forms: nplurals=3; plural=n %% 3;\n", 4, 1},
      // A rule whose form is past the number it names, for some counts.
      {"Plural-Forms: nplurals=2; plural=n + 1;\n", 0, 1},
      {"Plural-Forms: nplurals=2; plural=n + 1;\n", 1, 0},
      {"Plural-Forms: nplurals=2; plural=n + 1;\n", 2, 1},
      {"Plural-Forms: nplurals=4; plural=n;\n", 3, 3},
      {"Plural-Forms: nplurals=4; plural=n;\n", 4, 1},
      {"Plural-Forms: nplurals=4; plural=n;\n", 1, 1},
      // A usable one, after other fields, read in either byte order.
      {"Language: x\nPlural-Forms: nplurals=1; plural=0;\nX: y\n", 1, 0},
      {"Language: x\nPlural-Forms: nplurals=1; plural=0;\nX: y\n", 5, 0},
  };
  for (const Case& c : cases) {
    for (const bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(c.header) + " for " + std::to_string(c.count) +
                   (big_endian ? ", big-endian" : ""));
      const std::optional<MessageCatalog> catalog =
          MessageCatalog::read(catalog_of({{"", c.header}}, big_endian));
      ASSERT_TRUE(catalog);
      EXPECT_EQ(catalog->plural_form(c.count), c.form);
    }
  }
  // An empty catalog, without even a header.
  const std::optional<MessageCatalog> empty = MessageCatalog::read(catalog_of({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->plural_form(1), 0u);
  EXPECT_EQ(empty->plural_form(2), 1u);
  EXPECT_EQ(empty->find("anything"), std::nullopt);
}

TEST(MessageCatalogTest, EvaluatesPluralRulesAsCWould) {
  struct Case {
    const char* rule;
    std::vector<std::pair<unsigned long, unsigned long>> count_to_value;
  };
  const Case cases[] = {
      {"n", {{0, 0}, {7, 7}, {4294967295u, 4294967295u}}},
      {"42", {{0, 42}, {9, 42}}},
      {"n+2*3", {{1, 7}}},                             // * before +
      {"(n+2)*3", {{1, 9}}},                           // parentheses
      {"n-2-1", {{10, 7}}},                            // - groups from the left
      {"n/2/2", {{20, 5}}},                            // / groups from the left
      {"n%7%4", {{13, 2}}},                            // % groups from the left
      {"n-1", {{0, static_cast<unsigned long>(-1)}}},  // unsigned, as count is
      {"n/0", {{5, 0}}},                               // no division by zero
      {"n%0", {{5, 0}}},
      {"n%(n-n)", {{5, 0}}},
      {"n<2", {{1, 1}, {2, 0}}},
      {"n>2", {{2, 0}, {3, 1}}},
      {"n<=2", {{2, 1}, {3, 0}}},
      {"n>=2", {{1, 0}, {2, 1}}},
      {"n==2", {{2, 1}, {3, 0}}},
      {"n!=2", {{2, 0}, {3, 1}}},
      {"!n", {{0, 1}, {5, 0}}},
      {"!!n", {{0, 0}, {5, 1}}},
      {"!n+1", {{0, 2}, {5, 1}}},              // ! binds tighter than +
      {"n<3==1", {{2, 1}, {4, 0}}},            // < before ==
      {"n==1||n==2&&n==3", {{1, 1}, {2, 0}}},  // && before ||
      {"n>1&&n<5||n==9", {{3, 1}, {9, 1}, {6, 0}}},
      {"0&&n/0", {{3, 0}}},
      {"n||n/0", {{3, 1}}},
      {"n&&7", {{3, 1}, {0, 0}}},                             // a truth value, not 7
      {"n==1 ? 0 : n==2 ? 1 : 2", {{1, 0}, {2, 1}, {3, 2}}},  // ?: groups from the right
      {"n ? n>5 ? 2 : 1 : 0", {{0, 0}, {3, 1}, {9, 2}}},
      {"(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",
       {{1, 0}, {11, 2}, {22, 1}, {112, 2}, {1000001, 0}}},
      {" \t( n != 1 ) ", {{1, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    // An nplurals of 100 lets any rule value be checked, since evaluate returns the raw value
    // without comparing it to the count of forms.
    const std::string field = std::string("nplurals=100; plural=") + c.rule + ";";
    const std::optional<PluralRule> rule = PluralRule::parse(field);
    ASSERT_TRUE(rule) << field;
    EXPECT_EQ(rule->plural_count(), 100u);
    for (const auto& [count, value] : c.count_to_value)
      EXPECT_EQ(rule->evaluate(count), value) << c.rule << " for " << count;
  }
  // The fields in the other order, and spacing, and the last ';' left out.
  for (const char* field : {" plural = n != 1 ; nplurals = 2 ; ", "nplurals=2;plural=n!=1"}) {
    const std::optional<PluralRule> rule = PluralRule::parse(field);
    ASSERT_TRUE(rule) << field;
    EXPECT_EQ(rule->plural_count(), 2u);
    EXPECT_EQ(rule->evaluate(1), 0u);
    EXPECT_EQ(rule->evaluate(2), 1u);
  }
}

TEST(MessageCatalogTest, RefusesMalformedPluralRules) {
  // Nesting 200 deep and a sum of 1001 terms must both be refused, so any limit the parser keeps
  // on nesting or length has to stay below these sizes.
  const std::string deep = std::string(200, '(') + "n" + std::string(200, ')');
  std::string long_sum = "n";
  for (int index = 0; index < 1000; ++index) long_sum += "+n";
  // Refused are: a missing field, an nplurals of 0 or above 100, a repeated or unknown field, an
  // empty or incomplete expression, C operators outside the grammar (=, &, |, unary -, **), names
  // other than a lower-case n, numbers past the unsigned range, and fields without ';' between
  // them.
  const std::string refused[] = {
      "",
      "nplurals=2;",
      "plural=n!=1;",
      "nplurals=0; plural=0;",
      "nplurals=101; plural=0;",
      "nplurals=x; plural=0;",
      "nplurals=2; nplurals=2; plural=0;",
      "nplurals=2; plural=0; plural=0;",
      "nplurals=2; plural=;",
      "nplurals=2; plural=n!=1; extra=1;",
      "nplurals=2; plural=n!=1 n;",
      "nplurals=2; plural=n=1;",
      "nplurals=2; plural=n&1;",
      "nplurals=2; plural=n|1;",
      "nplurals=2; plural=(n;",
      "nplurals=2; plural=n);",
      "nplurals=2; plural=n+;",
      "nplurals=2; plural=-n;",
      "nplurals=2; plural=n?1;",
      "nplurals=2; plural=n?1:;",
      "nplurals=2; plural=x;",
      "nplurals=2; plural=N;",
      "nplurals=2; plural=n**2;",
      "nplurals=2; plural=99999999999999999999999;",
      "nplurals=99999999999999999999999; plural=0;",
      "nplurals=2 plural=0;",
      "nplurals=2; plural=" + deep + ";",
      "nplurals=2; plural=" + long_sum + ";",
  };
  for (const std::string& field : refused) EXPECT_EQ(PluralRule::parse(field), std::nullopt) << field;
}

TEST(MessageCatalogTest, RefusesDamagedImagesWithoutReadingPastThem) {
  const std::string whole = little_endian_catalog();
  ExactBuffer buffer("");
  ASSERT_TRUE(read_exactly(whole, buffer));
  // Cut short anywhere: the last string's zero byte, at least, is gone.
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_EQ(read_exactly(std::string_view(whole).substr(0, size), buffer), std::nullopt) << size;

  const std::uint32_t count = word_of(whole, 8);
  const std::uint32_t originals = word_of(whole, 12);
  const std::uint32_t translations = word_of(whole, 16);
  const auto size = static_cast<std::uint32_t>(whole.size());
  struct Damage {
    const char* what;
    std::function<void(std::string&)> make;
  };
  // Each damage writes one little-endian word over the valid image.
  const auto put = [](std::size_t at, std::uint32_t word) {
    return [at, word](std::string& bytes) { put_word(bytes, at, word, false); };
  };
  const Damage damages[] = {
      {"another magic number", put(0, 0x950412df)},
      {"magic in neither order", [](std::string& bytes) { bytes[0] = bytes[3]; }},
      {"a later major revision", put(4, 0x00020000)},
      {"more entries than the tables hold", put(8, count + 1)},
      {"a count whose tables wrap", put(8, 0x20000000)},
      {"the largest count", put(8, 0xffffffff)},
      {"originals' table past the end", put(12, size - 4)},
      {"originals' table that wraps", put(12, 0xfffffff8)},
      {"translations' table past the end", put(16, size)},
      {"translations' table that wraps", put(16, 0xffffffff)},
      {"an original past the end", put(originals + 4, size)},
      {"an original that wraps", put(originals + 4, 0xffffffff)},
      {"an original too long", put(originals, size)},
      {"an original's length that wraps", put(originals, 0xffffffff)},
      {"an original without its zero byte", put(originals + 8, word_of(whole, originals + 8) + 1)},
      {"the last translation past the end", put(translations + 8 * (count - 1) + 4, size)},
      {"a translation that wraps", put(translations + 4, 0xfffffffe)},
      {"a translation without its zero byte", put(translations, word_of(whole, translations) - 1)},
      {"the originals out of order",
       [originals](std::string& bytes) {
         const std::string first = bytes.substr(originals + 8, 8);
         bytes.replace(originals + 8, 8, bytes.substr(originals + 16, 8));
         bytes.replace(originals + 16, 8, first);
       }},
      {"one original twice",
       [originals](std::string& bytes) { bytes.replace(originals + 16, 8, bytes.substr(originals + 8, 8)); }},
  };
  for (const Damage& damage : damages) {
    std::string bytes = whole;
    damage.make(bytes);
    // Guards against a damage that happens to rewrite a word with its own value, which would test
    // nothing.
    ASSERT_NE(bytes, whole) << damage.what;
    EXPECT_EQ(read_exactly(bytes, buffer), std::nullopt) << damage.what;
  }
  // The same kinds of damage in the other byte order.
  const std::string big = big_endian_catalog();
  // Big-endian images are damaged with big-endian words, so the reader must check bounds after
  // converting each word from the image's order.
  for (const auto& [at, word] : {std::pair<std::size_t, std::uint32_t>{8, 0xffffffff},
                                 {12, size},
                                 {16, 0xfffffff8},
                                 {originals + 4, size},
                                 {translations, size}}) {
    std::string bytes = big;
    put_word(bytes, at, word, true);
    EXPECT_EQ(read_exactly(bytes, buffer), std::nullopt) << at;
  }
}

TEST(MessageCatalogTest, ChoosesTheLanguageOfTheFirstEntryThatDecides) {
  // std::less<> lets contains take a string_view without building a std::string.
  const std::set<std::string, std::less<>> carried = {"ru", "pt_BR"};
  const auto has_catalog = [&carried](std::string_view language) { return carried.contains(language); };
  struct Case {
    const char* language_list;
    const char* interface_language;
    const char* chosen;
  };
  // The LANGUAGE list is read entry by entry, skipping empty entries. An entry of English, C or
  // POSIX ends the search with "". An entry matches a carried catalog exactly, or after dropping
  // its region, codeset and modifier (ru_UA.UTF-8@latin gives ru; pt does not match pt_BR). When
  // no entry decides, the interface language is tried the same way.
  const Case cases[] = {
      {"", "ru_RU", "ru"},
      {"", "ru", "ru"},
      {"", "en_US", ""},
      {"", "de_DE", ""},
      {"", "", ""},
      {"ru", "en_US", "ru"},
      {"ru_RU:en", "de_DE", "ru"},
      {"ru_UA.UTF-8@latin", "de_DE", "ru"},
      {"en:ru", "ru_RU", ""},
      {"en_GB:ru", "ru_RU", ""},
      {"C", "ru_RU", ""},
      {"POSIX:ru", "ru_RU", ""},
      {"C.UTF-8", "ru_RU", ""},
      {"de:fr_FR:ru", "en_US", "ru"},
      {"de:fr", "ru_RU", "ru"},
      {"::ru:", "en_US", "ru"},
      {"pt_BR:ru", "en_US", "pt_BR"},
      {"pt:ru", "en_US", "ru"},
      {"pt_PT", "ru_RU", "ru"},
      {"_RU:ru", "en_US", "ru"},
      {"eo:ru", "en_US", "ru"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_catalog_language(c.language_list, c.interface_language, has_catalog), c.chosen)
        << "LANGUAGE=" << c.language_list << ", interface " << c.interface_language;
  }
}

}  // namespace
