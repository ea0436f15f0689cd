#ifndef DJVU_SPLIT_SCRIPT_TESTS_FAKE_SPLIT_HOST_H_
#define DJVU_SPLIT_SCRIPT_TESTS_FAKE_SPLIT_HOST_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/djvused_host.h"
#include "platform/file_system.h"
#include "platform/name_patterns.h"
#include "platform/processes.h"

// A one-page DjVu document as djvused saves it.
std::string whole_page_bytes();
// A stand-in for a bundled document of that many pages, whose directory
// lists that many files (more, with shared dictionaries): what the fake
// djvused counts and splits.
std::string fake_document(int pages, int files);
inline std::string fake_document(int pages) { return fake_document(pages, pages); }
// A fake_document whose pages carry these titles ("" for none), which the
// fake djvused lists for "ls" as djvused does.
std::string fake_titled_document(const std::vector<std::string>& titles);
// A bundled document of three pages as DjVuLibre's djvm writes it, which
// the program reads and splits itself: each page is whole_page_bytes().
std::string fake_readable_document();
// The index of an indirect document whose three pages are files beside it,
// b-1.djvu to b-3.djvu, each of whole_page_bytes().
std::string fake_indirect_index();
// The index of an indirect document whose directory the program does not
// read, so that djvused splits it.
std::string fake_indirect_index_for_djvused();
// The same without a header that tells how many pages there can be: a
// FORM:DJVM without the "AT&T" before it, which djvused opens and the
// program does not read.
std::string fake_document_of_no_known_kind(int pages);
// A bundled document cut short: a DjVu document that neither the program
// nor the fake djvused can read, though its directory is whole.
std::string fake_damaged_document();

// Files, folders and links in memory, below a root folder that always
// exists. Any call can be refused, a file can be locked against change, and
// a volume can run out of space.
class FakeFileSystem final : public FileSystem {
 public:
  struct Entry {
    bool folder = false;
    std::string contents;
    std::string link_to;  // a link (a symbolic link or a junction) to this path
    bool locked = false;  // held open by another program: neither written nor removed
    int id = 0;           // which file it is, once held: kept by a move, new for a replacement
  };
  std::map<std::string, Entry> entries;
  std::string current_folder = "/work";
  // Every call, as "make_folder /books/b-pages".
  std::vector<std::string> calls;
  // Consulted for every call after it is recorded: true refuses it.
  std::function<bool(const std::string& call)> refuse;
  // Whether a held file is let go before it is removed, as on Windows,
  // where another process may take it in between.
  bool lets_go_before_removing = false;
  // Folders that another user made, folders of the user's that others may
  // write in, and folders where another file system is mounted.
  std::set<std::string> others_folders;
  std::set<std::string> shared_folders;
  std::set<std::string> mount_points;
  // Folders made for the user alone, until given the usual access.
  std::set<std::string> private_folders;
  // Every file and folder that make_durable has flushed since it last
  // changed: a power cut keeps these, and loses the rest's bytes.
  std::set<std::string> durable;
  // Bytes that writes may still add; a write that does not fit takes what
  // fits and fails.
  std::optional<std::size_t> free_space;
  // Files whose writes succeed but keep the last byte changed, as a device
  // that loses data unseen.
  std::set<std::string> changes_unseen;

  void add_folder(const std::string& path);
  void add_file(const std::string& path, const std::string& contents);
  void add_link(const std::string& path, const std::string& target);
  bool has(const std::string& path) const { return entries.count(path) != 0; }
  // Every path at or below the folder.
  std::vector<std::string> below(const std::string& folder) const;

  Kind kind_of(const std::string& path) override;
  Kind entry_kind(const std::string& path) override;
  Made make_folder(const std::string& path) override;
  std::optional<std::vector<std::string>> list_folder(const std::string& path) override;
  std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) override;
  // As on POSIX: nothing more to try once a plain removal failed.
  bool remove_alias(Folder, const std::string&, const std::string&) override { return false; }
  std::string absolute_path(const std::string& path) override;
  std::string resolved_path(const std::string& path) override { return resolve(path, true); }
  std::optional<Owner> owner_of(Folder folder) override;
  bool is_mount_point_in(Folder folder, const std::string& name) override {
    const std::string path = path_in(folder, name);
    return !refused("is_mount_point_in", path) && mount_points.count(path) != 0;
  }
  std::optional<Identity> identity_of(std::intptr_t handle) override;
  std::optional<Identity> identity_in(Folder folder, const std::string& name) override;
  std::optional<Identity> identity_at(const std::string& path) override;
  std::string last_error() override { return error_; }
  std::optional<Reader> open_to_read(const std::string& path) override;
  bool read_at(Reader reader, std::uint64_t offset, std::size_t size, std::string& into) override;
  void close_reader(Reader reader) override { readers_.erase(reader); }
  std::optional<Reader> open_to_read_in(Folder folder, const std::string& name) override;
  // How many files its callers have open for reading.
  std::size_t readers() const { return readers_.size(); }
  Made make_held_file(Folder folder, const std::string& name, std::string_view contents, Held& held) override;
  Hold hold_file(Folder folder, const std::string& name, Held& held) override;
  bool is_held_at(Held held, Folder folder, const std::string& name) override;
  bool rewrite_held_file(Held held, std::string_view contents) override;
  bool remove_held_file(Held held, Folder folder, const std::string& name) override;
  void release(Held held) override;

  std::optional<Folder> open_folder(const std::string& path) override;
  std::optional<Folder> open_folder_in(Folder folder, const std::string& name) override;
  void close_folder(Folder folder) override { open_folders_.erase(folder); }
  Made make_folder_in(Folder folder, const std::string& name, Access access) override;
  bool give_usual_access(Folder folder) override;
  bool make_durable(Folder folder) override;
  Kind kind_in(Folder folder, const std::string& name) override;
  std::optional<std::vector<std::string>> list_held(Folder folder) override;
  std::optional<std::vector<std::string>> list_held_files(Folder folder) override;
  Made write_new_file(Folder folder, const std::string& name, std::string_view contents) override;
  bool link_document(const std::string& document, Folder folder, const std::string& alias) override;
  std::optional<std::string> read_file_in(Folder folder, const std::string& name,
                                          std::size_t max_bytes) override;
  bool move_file_between(Folder from, const std::string& name, Folder to) override;
  Made rename_in(Folder folder, const std::string& from, const std::string& to) override;
  bool remove_file_in(Folder folder, const std::string& name) override;
  bool remove_folder_in(Folder folder, const std::string& name, const Identity& made) override;
  // How many folders this file system's callers hold open.
  std::size_t open_folders() const { return open_folders_.size(); }
  // Renames a folder with all it holds, as another process may at any time.
  void move_folder(const std::string& from, const std::string& to);

  // Creates or replaces the file, as djvused saves a page.
  bool write_file(const std::string& path, std::string_view contents);
  // Holds the file as a live run in another process would.
  void hold_elsewhere(const std::string& path);
  // Ends every hold, as the end of the processes that held them would.
  void release_every_hold();
  // How many files this file system's callers hold.
  std::size_t holds() const { return holds_.size(); }

  // The path that a path names once every link on it is followed, the
  // last name's too where follow_last.
  std::string resolve(const std::string& path, bool follow_last) const;

 private:
  bool refused(const std::string& call, const std::string& path);
  bool failed(const std::string& why);
  // kMade where a new entry can be made at a path with no link left on it:
  // nothing has the name, and its folder is there.
  Made free_for_new_entry(const std::string& path);
  // Removes the file at a path with no link left on it.
  bool erase_file(const std::string& path);
  // Writes a file at a path with no link left on it.
  bool store(const std::string& path, std::string_view contents);
  bool parent_is_folder(const std::string& path) const;
  // The file's id, given now where it had none.
  int id_of(Entry& entry);
  // Takes the lock of the file with this id; false where another holds it.
  bool lock(int id, Held& held);
  std::string error_;
  Held next_hold_ = 1;
  std::map<Held, int> holds_;              // by each hold, the file it holds
  std::map<Folder, int> open_folders_;     // by each held folder, the folder
  std::map<Reader, std::string> readers_;  // by each file open for reading, its path
  // Where the folder with this id is now; "" when it is gone.
  std::string path_of_id(int id) const;
  // The path of an entry in a held folder; "" when the folder is gone.
  std::string path_in(Folder folder, const std::string& name) const;
  std::optional<Folder> open_folder_at(const std::string& path);
};

// Processes that run when they are waited for, the way the fake djvused
// says, on the fake file system; a console that keeps what is printed; and
// djvused's rules, as set.
class FakeProcesses final : public Processes, public Console, public DjvusedHost {
 public:
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
    std::string input;
    bool in_held_folder = false;
    Work work{};  // for work, which has no program
  };
  // What a fake djvused did: its status, and what it printed.
  struct Ran {
    int exit_code = 0;
    std::string output;
    std::string errors;
  };

  explicit FakeProcesses(FakeFileSystem& files) : files_(files) {}

  std::string djvused = "/usr/bin/djvused";
  std::vector<Started> started;  // processes, not work
  std::size_t work_started = 0;
  std::size_t most_running_at_once = 0;
  int most_waited_for = 64;
  bool djvused_takes_any_name = true;
  bool start_fails = false;
  // djvused cannot work in a folder whose path holds this; "" for none.
  std::string djvused_cannot_work_in;
  std::vector<std::string> work_places = {"/", "/tmp"};
  int processors = 2;
  // The wait at which the user interrupts the run (counting from 1); 0: never.
  int interrupt_at_wait = 0;
  bool stopped = false;
  bool console = false;
  bool alone = false;
  bool waited_for_key = false;
  std::string printed;
  std::string printed_as_error;
  RunIdentity identity{"this-machine", "4242"};
  // The signal that ends the next process to end, as Processes names it.
  std::string end_signal;
  // The waits' time limits, as asked for.
  std::vector<std::optional<std::chrono::milliseconds>> timeouts;
  // What the fake djvused does at a wait: how it ended, or nothing while it
  // runs on. The default reads fake_document's page count and saves whole
  // pages while the disk takes them.
  std::function<std::optional<Ran>(const Started&)> run_djvused;
  // How work ends at a wait: by default as it returns. Work starts where
  // start_fails holds too, unless work_fails_to_start.
  std::function<ProcessEnd(const Work&)> run_work;
  bool work_fails_to_start = false;

  std::string find_djvused() override { return djvused; }
  bool can_name(const std::string&) override { return djvused_takes_any_name; }
  bool can_run_in(const std::string& folder) override {
    return djvused_cannot_work_in.empty() || folder.find(djvused_cannot_work_in) == std::string::npos;
  }
  std::vector<std::string> places_for_work_folders(const std::string&) override { return work_places; }
  std::optional<int> start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, std::optional<std::intptr_t> held_folder,
                           std::string input) override;
  std::optional<int> start_work(Work work) override;
  std::optional<ProcessEnd> wait_for_one(std::optional<std::chrono::milliseconds> timeout) override;
  void stop_all() override;
  int most_at_once() override { return most_waited_for; }
  int processor_count() override { return processors; }
  std::string last_error() override { return "No such file or directory"; }
  bool interrupted() override { return interrupted_; }
  int interrupted_status() override { return 130; }
  [[noreturn]] void end_as_interrupted() override;
  RunIdentity this_run() override { return identity; }
  bool output_is_console() override { return console; }
  void print(std::string_view text) override { printed += text; }
  void print_error(std::string_view text) override { printed_as_error += text; }
  bool alone_on_console() override { return alone; }
  void wait_for_key() override { waited_for_key = true; }

  // What the default fake djvused does: as djvused, it reads commands from
  // its input, holds back what it prints until it ends, and stops at the
  // first error with status 10.
  Ran default_djvused(const Started& process);

 private:
  FakeFileSystem& files_;
  std::map<int, Started> running_;
  int next_number_ = 1;
  int waits_ = 0;
  bool interrupted_ = false;
};

// Patterns as a test sets them: what each matches, or why its folder cannot
// be read. Any other name stands for itself, as on POSIX.
class FakeNamePatterns final : public NamePatterns {
 public:
  std::map<std::string, std::vector<std::string>> matches;
  std::map<std::string, std::string> unreadable;  // by pattern, the system's words
  std::vector<std::string> asked;                 // every name asked about, in turn

  std::optional<std::vector<std::string>> names_matching(const std::string& argument) override;
  std::string last_error() override { return error_; }

 private:
  std::string error_;
};

#endif  // DJVU_SPLIT_SCRIPT_TESTS_FAKE_SPLIT_HOST_H_
