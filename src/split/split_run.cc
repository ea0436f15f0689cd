#include "split/split_run.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "messages/messages.h"
#include "platform/paths.h"
#include "split/document_split.h"

namespace {

// How often the running count is redrawn; without a console nothing is
// drawn, and the wait has no time limit.
constexpr auto kTick = std::chrono::milliseconds(200);

using Documents = std::vector<std::unique_ptr<DocumentSplit>>;

// Refuses a document whose DIR an earlier one of the same call has: the
// same document named twice, two names for one folder, or, with -o, two
// documents of one name from different folders.
bool refuse_if_folder_taken(const Documents& documents, std::size_t index, FileSystem& files) {
  DocumentSplit& document = *documents[index];
  const std::string folder = files.absolute_path(document.folder());
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    if (!same_path(files.absolute_path(documents[earlier]->folder()), folder)) continue;
    document.refuse(format_message(tr("%s would go to %s, as %s does in this call"),
                                   {document.given(), document.folder(), documents[earlier]->given()}),
                    Reason::kSameFolder);
    return true;
  }
  return false;
}

std::size_t count_of(const Documents& documents, DocumentSplit::Outcome outcome) {
  return static_cast<std::size_t>(
      std::count_if(documents.begin(), documents.end(),
                    [outcome](const auto& document) { return document->outcome() == outcome; }));
}

// The folder a document is split into: the one named, else its NAME-pages
// in the folder of -o, else beside it.
std::string folder_of(const SplitRequest& request, const std::string& document) {
  if (request.folder) return *request.folder;
  if (request.output_folder)
    return join_path(*request.output_folder, file_name_of(default_pages_folder(document)));
  return default_pages_folder(document);
}

// The documents to split, each into its folder.
Documents documents_of(const SplitRequest& request, SplitHost& host) {
  Documents documents;
  for (const std::string& given : request.documents)
    documents.push_back(std::make_unique<DocumentSplit>(host, given, folder_of(request, given)));
  return documents;
}

// Stops every process and fails the documents they worked on.
void interrupt(const Documents& documents, SplitHost& host) {
  host.processes.stop_all();
  for (const auto& document : documents) {
    if (document->outcome() == DocumentSplit::Outcome::kRunning && document->process()) document->interrupt();
  }
}

// The pages saved so far, counted only where the count is drawn: a look at
// each page file.
void draw_running_count(const Documents& documents, SplitHost& host) {
  std::vector<PagesSaved> saving;
  for (std::size_t index = 0; index < documents.size(); ++index) {
    DocumentSplit& document = *documents[index];
    if (document.saving())
      saving.push_back({file_name_of(document.given()), index + 1, document.pages_saved(), document.pages()});
  }
  host.report.draw_running_count(saving, documents.size());
}

// Begins the documents in turn, JOBS at a time, and gives each process's end
// to its document, until all have ended or the run is interrupted.
void run_documents(const Documents& documents, std::size_t jobs, SplitHost& host) {
  const bool console = host.report.draws_running_count();
  std::size_t next = 0;
  for (;;) {
    const auto running =
        static_cast<std::size_t>(std::count_if(documents.begin(), documents.end(), [](const auto& document) {
          return document->process().has_value();
        }));
    if (running < jobs && next < documents.size() && !host.processes.interrupted()) {
      const std::size_t index = next++;
      if (!refuse_if_folder_taken(documents, index, host.files)) documents[index]->begin();
      continue;
    }
    if (running == 0 && (next == documents.size() || host.processes.interrupted())) return;
    // Every process that may run is busy: the next document is read
    // meanwhile, so that it starts as soon as one ends.
    if (next < documents.size() && !host.processes.interrupted()) documents[next]->read_ahead();

    const std::optional<ProcessEnd> ended =
        host.processes.wait_for_one(console ? std::optional(kTick) : std::nullopt);
    if (host.processes.interrupted()) {
      interrupt(documents, host);
      return;
    }
    if (ended) {
      for (const auto& document : documents) {
        if (document->process() == ended->process) document->on_end(*ended);
      }
    }
    if (console) draw_running_count(documents, host);
  }
}

SplitRunResult split_all(const SplitRequest& request, SplitHost& host) {
  // Only documents that the program does not read itself need djvused.
  host.djvused = host.djvused_host.find_djvused();
  host.run = host.processes.this_run();
  host.pages = request.pages;
  host.dry_run = request.dry_run;
  host.naming = request.naming;
  host.djvused_only = request.djvused_only;

  const Documents documents = documents_of(request, host);
  const int wanted = request.jobs > 0 ? request.jobs : host.processes.processor_count();
  const auto jobs = static_cast<std::size_t>(std::clamp(wanted, 1, host.processes.most_at_once()));
  // Documents that the program reads itself go side by side too, each
  // written as work of the program's own beside djvused's processes.
  host.pages_side_by_side = documents.size() > 1 && jobs > 1 && !request.dry_run;
  run_documents(documents, jobs, host);

  const bool interrupted = host.processes.interrupted();
  const DocumentCounts counts{.documents = documents.size(),
                              .split = count_of(documents, DocumentSplit::Outcome::kSplit),
                              .already_split = count_of(documents, DocumentSplit::Outcome::kAlreadySplit),
                              .failed = count_of(documents, DocumentSplit::Outcome::kFailed),
                              .interrupted = count_of(documents, DocumentSplit::Outcome::kInterrupted),
                              .refused = count_of(documents, DocumentSplit::Outcome::kRefused)};
  const bool something_stayed = std::any_of(documents.begin(), documents.end(),
                                            [](const auto& document) { return document->left_something(); });
  const int status = exit_status(counts);
  host.report.summarize(counts, interrupted, interrupted ? host.processes.interrupted_status() : status,
                        something_stayed);
  return {status, interrupted};
}

}  // namespace

SplitRunResult run_split(const SplitRequest& request, FileSystem& files, Processes& processes,
                         DjvusedHost& djvused_host, Console& console) {
  switch (request.kind) {
    case SplitRequest::Kind::kHelp:
      console.print(split_usage());
      return {kEveryDocumentSplit, false};
    case SplitRequest::Kind::kVersion:
      console.print(version_line());
      return {kEveryDocumentSplit, false};
    case SplitRequest::Kind::kRefused:
      console.print_error(refused_call_message(request.refusal));
      return {kCallRefused, false};
    case SplitRequest::Kind::kSplit:
      break;
  }
  SplitReport report(console, {.quiet = request.quiet, .dry_run = request.dry_run, .json = request.json});
  SplitHost host{files, processes, djvused_host, report, "", {}, std::nullopt, false};
  const SplitRunResult result = split_all(request, host);
  if (console.alone_on_console() && !result.interrupted) {
    console.print(tr("\nPress any key to close this window."));
    console.wait_for_key();
  }
  return result;
}
