#include "messages/message_catalog.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>

namespace {

// A catalog begins with this number, in the byte order of the machine that
// wrote it.
constexpr std::uint32_t kMagic = 0x950412de;
// The header: magic, revision, entry count, the offsets of the originals'
// and the translations' tables, and the hash table's size and offset, which
// a reader that halves has no need of.
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kTableEntrySize = 8;  // a string's length and offset

constexpr unsigned long kMaxPluralCount = 100;
// No rule in use has more than a few dozen parts; one past this is damage.
constexpr std::size_t kMaxRuleParts = 500;
constexpr int kMaxRuleNesting = 50;

std::uint32_t word_at(std::string_view bytes, std::size_t at, bool big_endian) {
  std::uint32_t word = 0;
  for (std::size_t index = 0; index < 4; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[at + (big_endian ? index : 3 - index)]);
    word = (word << 8) | byte;
  }
  return word;
}

// The first form of a string whose forms are apart by zero bytes.
std::string_view first_form(std::string_view forms) { return forms.substr(0, forms.find('\0')); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

unsigned long english_plural_form(unsigned long count) { return count == 1 ? 0 : 1; }

}  // namespace

// A recursive descent over the grammar of C's expressions, restricted to
// what a plural rule uses; each function reads one level of precedence.
class PluralRule::Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<PluralRule> rule() {
    std::optional<unsigned long> plural_count;
    bool has_expression = false;
    PluralRule rule;
    // "name = value ;" pairs, in any order, each once.
    while (skip_spaces(), at_ < text_.size()) {
      const std::string_view name = word();
      skip_spaces();
      if (!take('=')) return std::nullopt;
      if (name == "nplurals" && !plural_count) {
        skip_spaces();
        plural_count = number();
        if (!plural_count || *plural_count == 0 || *plural_count > kMaxPluralCount) return std::nullopt;
      } else if (name == "plural" && !has_expression) {
        if (!choice(0)) return std::nullopt;
        has_expression = true;
      } else {
        return std::nullopt;
      }
      skip_spaces();
      if (!take(';') && at_ < text_.size()) return std::nullopt;
    }
    if (!plural_count || !has_expression) return std::nullopt;
    rule.plural_count_ = *plural_count;
    rule.nodes_ = std::move(nodes_);
    return rule;
  }

 private:
  using Part = std::optional<std::size_t>;

  void skip_spaces() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // The next token, after spaces, is text (and is taken).
  bool take_token(std::string_view token) {
    skip_spaces();
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  std::string_view word() {
    const std::size_t begin = at_;
    while (at_ < text_.size() && ((text_[at_] >= 'a' && text_[at_] <= 'z') || text_[at_] == '_')) ++at_;
    return text_.substr(begin, at_ - begin);
  }
  std::optional<unsigned long> number() {
    if (at_ >= text_.size() || !is_digit(text_[at_])) return std::nullopt;
    unsigned long value = 0;
    constexpr unsigned long kMax = std::numeric_limits<unsigned long>::max();
    while (at_ < text_.size() && is_digit(text_[at_])) {
      const auto digit = static_cast<unsigned long>(text_[at_++] - '0');
      if (value > (kMax - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
    return value;
  }

  Part add(Op op, unsigned long value = 0, std::size_t first = 0, std::size_t second = 0,
           std::size_t third = 0) {
    if (nodes_.size() >= kMaxRuleParts) return std::nullopt;
    nodes_.push_back(Node{op, value, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(second),
                          static_cast<std::uint16_t>(third)});
    return nodes_.size() - 1;
  }

  // condition ? choice : choice, or a condition alone.
  Part choice(int depth) {
    if (depth > kMaxRuleNesting) return std::nullopt;
    const Part condition = binary(0, depth);
    if (!condition || !take_token("?")) return condition;
    const Part when_true = choice(depth + 1);
    if (!when_true || !take_token(":")) return std::nullopt;
    const Part when_false = choice(depth + 1);
    if (!when_false) return std::nullopt;
    return add(Op::kChoice, 0, *condition, *when_true, *when_false);
  }

  // The binary operators, loosest first; each level's operands are the
  // next level's, and operators of one level group from the left.
  struct Operator {
    std::string_view token;
    Op op;
  };
  static constexpr std::size_t kLevels = 6;
  Part binary(std::size_t level, int depth) {
    static constexpr Operator kOr[] = {{"||", Op::kOr}};
    static constexpr Operator kAnd[] = {{"&&", Op::kAnd}};
    static constexpr Operator kEquality[] = {{"==", Op::kEqual}, {"!=", Op::kNotEqual}};
    // "<=" before "<": the longer token first.
    static constexpr Operator kOrder[] = {
        {"<=", Op::kLessOrEqual}, {">=", Op::kGreaterOrEqual}, {"<", Op::kLess}, {">", Op::kGreater}};
    static constexpr Operator kSum[] = {{"+", Op::kAdd}, {"-", Op::kSubtract}};
    static constexpr Operator kProduct[] = {{"*", Op::kMultiply}, {"/", Op::kDivide}, {"%", Op::kRemainder}};
    static constexpr std::span<const Operator> kLevelOperators[kLevels] = {kOr,    kAnd, kEquality,
                                                                           kOrder, kSum, kProduct};
    if (level == kLevels) return unary(depth);
    Part left = binary(level + 1, depth);
    while (left) {
      const auto& operators = kLevelOperators[level];
      const auto found = std::find_if(operators.begin(), operators.end(), [this](const Operator& candidate) {
        return take_token(candidate.token);
      });
      if (found == operators.end()) return left;
      const Part right = binary(level + 1, depth);
      if (!right) return std::nullopt;
      left = add(found->op, 0, *left, *right);
    }
    return left;
  }

  Part unary(int depth) {
    if (depth > kMaxRuleNesting) return std::nullopt;
    skip_spaces();
    if (take('!')) {
      const Part operand = unary(depth + 1);
      return operand ? add(Op::kNot, 0, *operand) : std::nullopt;
    }
    if (take('(')) {
      const Part inside = choice(depth + 1);
      return inside && take_token(")") ? inside : std::nullopt;
    }
    if (take('n')) return add(Op::kCount);
    const std::optional<unsigned long> value = number();
    return value ? add(Op::kNumber, *value) : std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<Node> nodes_;
};

std::optional<PluralRule> PluralRule::parse(std::string_view plural_forms) {
  return Parser(plural_forms).rule();
}

unsigned long PluralRule::evaluate(unsigned long count) const {
  return evaluate_node(nodes_.size() - 1, count);
}

unsigned long PluralRule::evaluate_node(std::size_t index, unsigned long count) const {
  const Node& node = nodes_[index];
  const auto operand = [&](std::uint16_t which) { return evaluate_node(which, count); };
  switch (node.op) {
    case Op::kCount:
      return count;
    case Op::kNumber:
      return node.number;
    case Op::kNot:
      return operand(node.first) == 0;
    case Op::kChoice:
      return operand(node.first) != 0 ? operand(node.second) : operand(node.third);
    case Op::kAnd:
      return operand(node.first) != 0 && operand(node.second) != 0;
    case Op::kOr:
      return operand(node.first) != 0 || operand(node.second) != 0;
    default:
      break;
  }
  const unsigned long left = operand(node.first);
  const unsigned long right = operand(node.second);
  switch (node.op) {
    case Op::kMultiply:
      return left * right;
    case Op::kDivide:
      return right == 0 ? 0 : left / right;
    case Op::kRemainder:
      return right == 0 ? 0 : left % right;
    case Op::kAdd:
      return left + right;
    case Op::kSubtract:
      return left - right;
    case Op::kLess:
      return left < right;
    case Op::kGreater:
      return left > right;
    case Op::kLessOrEqual:
      return left <= right;
    case Op::kGreaterOrEqual:
      return left >= right;
    case Op::kEqual:
      return left == right;
    case Op::kNotEqual:
      return left != right;
    default:
      return 0;
  }
}

std::optional<MessageCatalog> MessageCatalog::read(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  bool big_endian = false;
  if (word_at(bytes, 0, true) == kMagic) {
    big_endian = true;
  } else if (word_at(bytes, 0, false) != kMagic) {
    return std::nullopt;
  }
  const auto word = [&](std::size_t at) { return word_at(bytes, at, big_endian); };
  // Revisions 0 and 1 share this layout; a later major revision may not.
  if (word(4) >> 16 > 1) return std::nullopt;
  const std::uint32_t count = word(8);
  const std::uint32_t originals = word(12);
  const std::uint32_t translations = word(16);
  // Each table within the bytes, counted in 64 bits so that nothing wraps.
  const std::uint64_t table_size = std::uint64_t{count} * kTableEntrySize;
  if (originals + table_size > bytes.size() || translations + table_size > bytes.size()) return std::nullopt;
  // A string of the table at offset table, checked to lie within the bytes
  // and to end in the zero byte that msgfmt writes after it.
  const auto string_at = [&](std::uint32_t table, std::uint32_t index) -> std::optional<std::string_view> {
    const std::size_t at = table + std::size_t{index} * kTableEntrySize;
    const std::uint64_t length = word(at);
    const std::uint64_t offset = word(at + 4);
    if (offset + length >= bytes.size() || bytes[static_cast<std::size_t>(offset + length)] != '\0')
      return std::nullopt;
    return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  };
  MessageCatalog catalog;
  catalog.entries_.reserve(count);
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::optional<std::string_view> original = string_at(originals, index);
    const std::optional<std::string_view> translation = string_at(translations, index);
    if (!original || !translation) return std::nullopt;
    // Sorted strictly, or halving would miss entries.
    if (index > 0 && first_form(catalog.entries_.back().original) >= first_form(*original))
      return std::nullopt;
    catalog.entries_.push_back(Entry{*original, *translation});
  }
  // The header is the translation of the empty original, which sorts first.
  if (!catalog.entries_.empty() && catalog.entries_.front().original.empty()) {
    const std::string_view header = catalog.entries_.front().translation;
    constexpr std::string_view kField = "Plural-Forms:";
    for (std::size_t line = 0; line < header.size();) {
      const std::size_t end = std::min(header.find('\n', line), header.size());
      if (header.substr(line, kField.size()) == kField) {
        catalog.rule_ = PluralRule::parse(header.substr(line + kField.size(), end - line - kField.size()));
        break;
      }
      line = end + 1;
    }
  }
  return catalog;
}

const MessageCatalog::Entry* MessageCatalog::entry_of(std::string_view key) const {
  // The empty original is the header, never a message's translation.
  if (key.empty()) return nullptr;
  const auto found =
      std::lower_bound(entries_.begin(), entries_.end(), key,
                       [](const Entry& entry, std::string_view k) { return first_form(entry.original) < k; });
  return found != entries_.end() && first_form(found->original) == key ? &*found : nullptr;
}

std::optional<std::string_view> MessageCatalog::find(std::string_view message) const {
  const Entry* entry = entry_of(message);
  if (entry == nullptr) return std::nullopt;
  const std::string_view translation = first_form(entry->translation);
  return translation.empty() ? std::nullopt : std::optional(translation);
}

std::optional<std::string_view> MessageCatalog::find_plural(std::string_view singular,
                                                            std::string_view plural,
                                                            unsigned long count) const {
  // The entry's original is "singular\0plural".
  const Entry* entry = entry_of(singular);
  if (entry == nullptr || entry->original.size() != singular.size() + 1 + plural.size() ||
      entry->original.substr(singular.size() + 1) != plural)
    return std::nullopt;
  std::string_view forms = entry->translation;
  for (unsigned long form = plural_form(count); form > 0; --form) {
    const std::size_t end = forms.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    forms.remove_prefix(end + 1);
  }
  const std::string_view translation = first_form(forms);
  return translation.empty() ? std::nullopt : std::optional(translation);
}

unsigned long MessageCatalog::plural_form(unsigned long count) const {
  if (!rule_) return english_plural_form(count);
  const unsigned long form = rule_->evaluate(count);
  return form < rule_->plural_count() ? form : english_plural_form(count);
}

namespace {

// The catalog of one entry of a language list, or "" for English, or
// nothing when it has none and does not mean English.
std::optional<std::string> catalog_language_of(std::string_view entry,
                                               const std::function<bool(std::string_view)>& has_catalog) {
  entry = entry.substr(0, entry.find_first_of(".@"));
  if (entry.empty()) return std::nullopt;
  if (entry == "C" || entry == "POSIX" || entry == "en" || entry.substr(0, 3) == "en_") return std::string();
  if (has_catalog(entry)) return std::string(entry);
  const std::size_t territory = entry.find('_');
  if (territory != std::string_view::npos && territory > 0 && has_catalog(entry.substr(0, territory)))
    return std::string(entry.substr(0, territory));
  return std::nullopt;
}

}  // namespace

std::string choose_catalog_language(std::string_view language_list, std::string_view interface_language,
                                    const std::function<bool(std::string_view)>& has_catalog) {
  while (!language_list.empty()) {
    const std::size_t end = std::min(language_list.find(':'), language_list.size());
    if (std::optional<std::string> chosen = catalog_language_of(language_list.substr(0, end), has_catalog))
      return *chosen;
    language_list.remove_prefix(std::min(end + 1, language_list.size()));
  }
  return catalog_language_of(interface_language, has_catalog).value_or(std::string());
}
