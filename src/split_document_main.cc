// djvu-split-document: splits DjVu documents into one document per page
// with djvused; --help tells how.

#include "file_system.h"
#include "process_interface.h"
#include "split_arguments.h"
#include "split_run.h"

int main(int argc, char** argv) {
  RealProcessInterface processes;
  RealFileSystem files;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const SplitRequest request = parse_split_arguments(
      arguments, false, [&files](const std::string& name) { return files.kind_of(name) == FileSystem::Kind::kFile; });
  const SplitRunResult result = run_split(request, files, processes);
  if (result.interrupted) processes.end_as_interrupted();
  return result.status;
}
