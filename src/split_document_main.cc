#include "split_document_main.h"

#include "console.h"
#include "djvused_host.h"
#include "file_system.h"
#include "page_writer.h"
#include "paths.h"
#include "processes.h"
#include "split_arguments.h"
#include "split_run.h"

namespace {

// The program started by itself to write one document's pages into its
// current folder: the output folder of a split, held by the run.
int write_pages(const std::string& list, const std::string& document) {
  RealFileSystem files;
  RealConsole console;
  std::string why;
  const std::optional<FileSystem::Folder> here = files.open_folder(".");
  const int status = here ? write_pages_here(files, document, list, *here, why) : 1;
  if (!here) why = "cannot open the folder to write in: " + files.last_error();
  if (status != 0) console.print_error(why + "\n");
  return status;
}

}  // namespace

int split_document_main(const std::vector<std::string>& arguments) {
  if (arguments.size() == 3 && arguments[0] == kWritePagesOption)
    return write_pages(arguments[1], arguments[2]);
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
