/*
 * Sizes a run's marker text from a fresh fake host's identity.
 */
#include "split/split_test_support.h"

#include "platform/fake_split_host.h"
#include "split/run_marker.h"

std::size_t bytes_before_pages() {
  FakeFileSystem files;
  return marker_text(FakeProcesses(files).identity).size();
}
