/*
 * Wires the program's real file system, processes, djvused host, console and name patterns into
 * the argument parser and the split run, and hands back the run's exit status.
 */
#include "split/split_document_main.h"

#include "messages/messages.h"
#include "platform/console.h"
#include "platform/djvused_host.h"
#include "platform/file_system.h"
#include "platform/name_patterns.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "split/document_patterns.h"
#include "split/split_run.h"

int split_document_main(const std::vector<std::string>& arguments) {
  choose_message_language();
  RealProcesses processes;
  RealFileSystem files;
  RealDjvusedHost djvused_host;
  RealConsole console;
  RealNamePatterns patterns;
  const SplitRequest request = parse_split_arguments_with_patterns(
      arguments, kWindowsPaths,
      [&files](const std::string& name) { return files.kind_of(name) == FileSystem::Kind::kFile; }, patterns);
  const SplitRunResult result = run_split(request, files, processes, djvused_host, console);
  // Comes after run_split has printed its summary, so the summary is out before the program ends.
  if (result.interrupted) processes.end_as_interrupted();
  return result.status;
}
