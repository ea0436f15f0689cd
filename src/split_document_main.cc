#include "split_document_main.h"

#include "console.h"
#include "djvused_host.h"
#include "file_system.h"
#include "messages.h"
#include "paths.h"
#include "processes.h"
#include "split_arguments.h"
#include "split_run.h"

int split_document_main(const std::vector<std::string>& arguments) {
  choose_message_language();
  RealProcesses processes;
  RealFileSystem files;
  RealDjvusedHost djvused_host;
  RealConsole console;
  const SplitRequest request = parse_split_arguments(
      arguments, kWindowsPaths,
      [&files](const std::string& name) { return files.kind_of(name) == FileSystem::Kind::kFile; });
  const SplitRunResult result = run_split(request, files, processes, djvused_host, console);
  if (result.interrupted) processes.end_as_interrupted();
  return result.status;
}
