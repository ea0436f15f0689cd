#include "split/split_report.h"

#include <algorithm>

#include "messages/messages.h"
#include "platform/paths.h"

void SplitReport::say(const std::string& line) {
  if (style_.quiet) return;
  clear_running_count();
  if (style_.json) {
    console_.print_error(line + "\n");
  } else {
    console_.print(line + "\n");
  }
}

void SplitReport::document_ended(const DocumentResult& result) {
  if (style_.json) console_.print(document_json(result) + "\n");
}

void SplitReport::say_error(const std::string& line) {
  clear_running_count();
  console_.print_error(line + "\n");
}

void SplitReport::clear_running_count() {
  if (drawn_ == 0) return;
  std::string blank(drawn_ + 2, ' ');
  blank.front() = blank.back() = '\r';
  console_.print(blank);
  drawn_ = 0;
}

namespace {

// The columns the running count may take: an 80-column console moves to
// the next line once its last column is written.
constexpr std::size_t kRunningCountColumns = 79;
// A name shortened below this tells nothing.
constexpr std::size_t kShortestName = 8;

// Characters, as a console shows them, not bytes.
std::size_t characters_in(std::string_view text) {
  std::size_t characters = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

// Where the character after the first COUNT begins.
std::size_t bytes_of_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return at;
}

// NAME in at most WIDTH characters: whole where it fits, else without its
// extension, else its beginning and its end around "...", which tell one
// volume of a series from another.
std::string shortened(std::string_view name, std::size_t width) {
  if (characters_in(name) <= width) return std::string(name);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= 5) name = name.substr(0, dot);
  const std::size_t length = characters_in(name);
  if (length <= width) return std::string(name);
  constexpr std::string_view kCut = "...";
  const std::size_t kept = width > kCut.size() ? width - kCut.size() : 0;
  const std::size_t tail = kept / 2;
  std::string text(name.substr(0, bytes_of_characters(name, kept - tail)));
  text += kCut;
  text += name.substr(bytes_of_characters(name, length - tail));
  return text;
}

// A document's part of the running count, as in "[3/30] a.djvu 5/12":
// its number among several, its name, and its pages saved, of its pages
// where they are known. Appended piece by piece: GCC 12 warns of an
// overlap that is not there in a chain of + on std::string.
std::string running_count_of(const PagesSaved& document, std::size_t documents, std::string_view name) {
  std::string text;
  if (documents > 1) {
    text += '[';
    text += std::to_string(document.number);
    text += '/';
    text += std::to_string(documents);
    text += "] ";
  }
  text += name;
  text += ' ';
  text += std::to_string(document.saved);
  if (document.pages > 0) {
    text += '/';
    text += std::to_string(document.pages);
  }
  return text;
}

std::string more_documents(std::size_t more) {
  // TRANSLATORS: goes on from the running count's list of documents, as in
  // "saving pages: [3/30] a.djvu 5/12, 2 more"; %s counts the documents
  // being saved that the line has no room for.
  return format_message(tr_plural("%s more", "%s more", more), {std::to_string(more)});
}

// The list of the running count in ROOM characters, where it can be: as
// many documents as fit, each number whole, the names shortened alike
// where they must be, and how many more are saved.
std::string running_count_list(const std::vector<PagesSaved>& saving, std::size_t documents,
                               std::size_t room) {
  constexpr std::size_t kSeparator = 2;  // ", "
  std::vector<std::size_t> fixed;        // each part's characters without its name
  std::vector<std::size_t> names;
  for (const PagesSaved& document : saving) {
    fixed.push_back(characters_in(running_count_of(document, documents, "")));
    names.push_back(characters_in(document.document));
  }
  // The most documents that fit with their names at their shortest.
  std::size_t shown = saving.size();
  for (; shown > 1; --shown) {
    std::size_t needed = (shown - 1) * kSeparator;
    for (std::size_t i = 0; i < shown; ++i) needed += fixed[i] + std::min(names[i], kShortestName);
    if (shown < saving.size()) needed += kSeparator + characters_in(more_documents(saving.size() - shown));
    if (needed <= room) break;
  }
  std::size_t for_names = room;
  for (std::size_t i = 0; i < shown; ++i)
    for_names -= std::min(for_names, fixed[i] + (i > 0 ? kSeparator : 0));
  if (shown < saving.size())
    for_names -= std::min(for_names, kSeparator + characters_in(more_documents(saving.size() - shown)));
  // The room shared out from the shortest name up: what a short name
  // leaves goes to the longer ones.
  std::vector<std::size_t> order(shown);
  for (std::size_t i = 0; i < shown; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&names](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  std::vector<std::size_t> widths(shown);
  for (std::size_t rank = 0; rank < shown; ++rank) {
    const std::size_t i = order[rank];
    const std::size_t share = for_names / (shown - rank);
    widths[i] = std::min(names[i], std::max(share, kShortestName));
    for_names -= std::min(for_names, widths[i]);
  }
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ", ";
    list += running_count_of(saving[i], documents, shortened(saving[i].document, widths[i]));
  }
  if (shown < saving.size()) list = with_clause(list, Clause::kGoesOn, more_documents(saving.size() - shown));
  return list;
}

}  // namespace

void SplitReport::draw_running_count(const std::vector<PagesSaved>& saving, std::size_t documents) {
  if (!draws_running_count() || saving.empty()) return;
  // TRANSLATORS: the running count; %s lists the documents, as in
  // "a.djvu 3/9, b.djvu 5", or, of several, "[3/30] a.djvu 3/9, [4/30]
  // b.djvu 5": each document's number among all, its name, and its pages
  // saved, of its pages where they are known.
  const char* pattern = tr("saving pages: %s");
  const std::size_t frame = characters_in(format_message(pattern, {""}));
  const std::size_t room = kRunningCountColumns > frame ? kRunningCountColumns - frame : 0;
  std::string text = format_message(pattern, {running_count_list(saving, documents, room)});
  // Cut where even the first document's numbers find no room.
  const std::size_t cut = bytes_of_characters(text, kRunningCountColumns);
  text.resize(cut);
  const std::size_t characters = characters_in(text);
  const std::size_t pad = drawn_ > characters ? drawn_ - characters : 0;
  std::string line(1, '\r');
  line += text;
  line.append(pad, ' ');
  console_.print(line);
  drawn_ = characters + pad;
}

int exit_status(const DocumentCounts& counts) {
  if (counts.split + counts.already_split + counts.refused < counts.documents) return kSomeDocumentFailed;
  return counts.refused > 0 ? kCallRefused : kEveryDocumentSplit;
}

void SplitReport::summarize(const DocumentCounts& counts, bool interrupted, int status,
                            bool something_stayed) {
  clear_running_count();
  const std::size_t documents = counts.documents;
  if (documents > 1) {
    // TRANSLATORS: "3 of 5 documents split"; the form is that of the
    // second number.
    const char* pattern = tr_plural("%s of %s document split", "%s of %s documents split", documents);
    if (style_.dry_run)
      pattern = tr_plural("%s of %s document would be split", "%s of %s documents would be split", documents);
    std::string summary = format_message(pattern, {std::to_string(counts.split), std::to_string(documents)});
    // TRANSLATORS: goes on from "3 of 5 documents split"; %s counts
    // documents that an earlier run had split.
    const char* already_words = tr_plural("%s already split", "%s already split", counts.already_split);
    // TRANSLATORS: goes on from "3 of 5 documents split"; %s counts documents.
    const char* failed_words = tr_plural("%s failed", "%s failed", counts.failed);
    // TRANSLATORS: goes on from "3 of 5 documents split"; %s counts
    // documents that were being split when the run was interrupted.
    const char* interrupted_words = tr_plural("%s interrupted", "%s interrupted", counts.interrupted);
    // TRANSLATORS: goes on from "3 of 5 documents split"; %s counts documents.
    const char* refused_words = tr_plural("%s refused", "%s refused", counts.refused);
    // TRANSLATORS: goes on from "3 of 5 documents split"; %s counts documents.
    const char* not_begun_words = tr_plural("%s not begun", "%s not begun", counts.not_begun());
    for (const auto& [count, words] :
         {std::pair{counts.already_split, already_words}, std::pair{counts.failed, failed_words},
          std::pair{counts.interrupted, interrupted_words}, std::pair{counts.refused, refused_words},
          std::pair{counts.not_begun(), not_begun_words}}) {
      if (count > 0)
        summary = with_clause(summary, Clause::kGoesOn, format_message(words, {std::to_string(count)}));
    }
    if (counts.split + counts.already_split == documents) {
      say(summary);
    } else {
      say_error(summary);
    }
  }
  if (style_.json) console_.print(summary_json(counts, style_.dry_run, interrupted, status) + "\n");
  if (interrupted) {
    say_error(format_message(
        something_stayed ? tr("%s: interrupted; what could not be removed is named above")
                         : tr("%s: interrupted; what the run had made for unfinished documents is removed"),
        {kProgramName}));
  }
}

std::string split_usage() {
  std::string text =
      tr("Splits multi-page DjVu documents into one document per page.\n"
         "\n"
         "usage: djvu-split-document [OPTION]... DOC.djvu [DIR]\n"
         "       djvu-split-document [OPTION]... DOC.djvu DOC.djvu...\n"
         "       djvu-split-document [OPTION]... -o DIR DOC.djvu...\n"
         "\n"
         "The pages of one document go to DIR/output/0001.djvu, 0002.djvu, ...;\n"
         "DIR is NAME-pages beside NAME.djvu unless given, and must be new or\n"
         "empty; script.txt, the djvused script that saved them, stays beside\n"
         "output. Each of several documents goes into its own NAME-pages.\n"
         "A second name that ends in .djvu or .djv is a document; give such a DIR\n"
         "with a slash at its end (pages.djvu/).\n"
         "Every saved page is checked to be whole. Whatever fails, what the run\n"
         "made for that document is removed, so that the same command works again.\n"
         "Short options go together: -qn is -q -n, and -qj2 is -q -j 2.\n"
         "\n"
         "  -o, --output=DIR  put each document's NAME-pages in DIR, made if missing,\n"
         "                 rather than beside the document (not with DOC DIR); two\n"
         "                 documents of one name: the second is refused\n"
         "  -p, --pages=LIST  save only these pages, under their own numbers: LIST is\n"
         "                 numbers and ranges joined by commas, such as 5,3-9,12-\n"
         "                 (12 to the last page); given again, the pages of each\n"
         "  --names=FORM   how each page is named: title, after its title in the\n"
         "                 document where it has one (ii.djvu, Preface.djvu), else by\n"
         "                 its number; number-title, its number and then its title\n"
         "                 (0003 Preface.djvu, 0004.djvu); number (0003.djvu), the\n"
         "                 default\n"
         "  --djvused      have djvused split every document, even one that this program\n"
         "                 reads and splits itself\n"
         "  -n, --dry-run  say what would be done for each document, and do nothing\n"
         "  -q, --quiet    say nothing but errors\n"
         "  --json         a JSON object per document as it ends, and a summary, on\n"
         "                 standard output (JSON Lines); the words go to standard error\n"
         "  -j N           split N documents side by side (default: one per processor)\n"
         "  --             the names that follow are documents, even one beginning with -\n");
  text += kWindowsPaths ? tr("  -h, --help, /?  this text\n"
                             "  --version      the program's version\n"
                             "\n"
                             "It reads most DjVu documents itself. It needs djvused.exe (DjVuLibre for\n"
                             "Windows), beside it or on PATH, only for a document it cannot read, and\n"
                             "for --djvused.\n")
                        : tr("  -h, --help     this text\n"
                             "  --version      the program's version\n"
                             "\n"
                             "It reads most DjVu documents itself. It needs djvused (DjVuLibre) on PATH\n"
                             "only for a document it cannot read, and for --djvused.\n");
  text +=
      format_message(tr("Exit status: %s when every document was split; %s when any was tried\n"
                        "and could not be finished; else %s when any could not be tried as asked (no such\n"
                        "document, DIR not empty, no djvused). The documents that were split are kept.\n"),
                     {std::to_string(kEveryDocumentSplit), std::to_string(kSomeDocumentFailed),
                      std::to_string(kCallRefused)});
  return text;
}

std::string version_line() { return std::string(kProgramName) + " " + DJVU_SPLIT_SCRIPT_VERSION + "\n"; }

std::string refused_call_message(const std::string& why) {
  // TRANSLATORS: %1$s is the program's name, %2$s why the call is refused.
  return format_message(tr("%1$s: %2$s\nusage: %1$s [OPTION]... DOC.djvu [DIR]  (%1$s --help tells more)\n"),
                        {kProgramName, why});
}
