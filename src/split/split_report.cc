#include "split/split_report.h"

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

void SplitReport::draw_running_count(const std::vector<PagesSaved>& saving) {
  if (!draws_running_count() || saving.empty()) return;
  std::string list;
  for (const PagesSaved& document : saving) {
    if (&document != &saving.front()) list += ", ";
    // Appended piece by piece: GCC 12 warns of an overlap that is not there
    // in a chain of + on std::string.
    list += document.document;
    list += ' ';
    list += std::to_string(document.saved);
    if (document.pages > 0) {
      list += '/';
      list += std::to_string(document.pages);
    }
  }
  // TRANSLATORS: the running count; %s lists the documents, as in
  // "a.djvu 3/9, b.djvu 5".
  std::string text = format_message(tr("saving pages: %s"), {list});
  // One line of an 80-column console, counted in characters, not bytes.
  std::size_t characters = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++characters > 79) {
      cut = i;
      --characters;
      break;
    }
  }
  text.resize(cut);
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

void SplitReport::summarize(const DocumentCounts& counts, bool interrupted, int status, bool something_stayed) {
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
