// RealFileSystem on Linux's own file system, in a scratch folder: what the
// fakes cannot show (modes, locks between open file descriptions, links
// other users own, mounts). CI runs the tests as root, which the cases that
// give files to other users and mount need; they fail, never skip, without it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMarker[] = ".djvu-split-document-run";
constexpr char kMarkerText[] = "run 42 on host\n";
// Users and groups that are neither root nor each other.
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kThirdUser = 65533;
constexpr gid_t kOtherGroup = 65534;

std::string read_whole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_whole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
  return status.st_mode & 07777;
}

ino_t inode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
  return status.st_ino;
}

// The lock another open file description of the file would meet when it
// asked for the whole file for writing: F_UNLCK where none.
short lock_met_at(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const int result = ::fcntl(fd, F_OFD_GETLK, &probe);
  ::close(fd);
  return result == 0 ? probe.l_type : -1;
}

// Each test in a new folder under TMPDIR, removed afterwards, with the
// folder held as the split holds DIR.
class RealFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file-system-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    // Compared with what resolved_path gives, which follows every link.
    scratch_ = fs::canonical(pattern).string();
    const std::optional<FileSystem::Folder> held = files_.open_folder(scratch_);
    ASSERT_TRUE(held) << files_.last_error();
    held_ = *held;
  }
  void TearDown() override {
    if (held_ >= 0) files_.close_folder(held_);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  std::string path(const std::string& name) const { return scratch_ + "/" + name; }

  RealFileSystem files_;
  std::string scratch_;
  FileSystem::Folder held_ = -1;
};

// The cases that give files to other users or mount folders, which need
// root: the project's test command runs them (as CI does, as root); a
// package's build, which runs as its builder, leaves them out by this name.
class RealFileSystemAsRootTest : public RealFileSystemTest {};

TEST_F(RealFileSystemTest, MakesTheMarkerForItsUserAloneAndLockedWithItsBytes) {
  FileSystem::Held held = -1;
  ASSERT_EQ(files_.make_held_file(held_, kMarker, kMarkerText, held), FileSystem::Made::kMade)
      << files_.last_error();
  EXPECT_EQ(mode_of(path(kMarker)), 0600u);
  EXPECT_EQ(read_whole(path(kMarker)), kMarkerText);
  EXPECT_EQ(lock_met_at(path(kMarker)), F_WRLCK);
  EXPECT_TRUE(files_.is_held_at(held, held_, kMarker));
  EXPECT_TRUE(files_.remove_held_file(held, held_, kMarker)) << files_.last_error();
  EXPECT_FALSE(fs::exists(path(kMarker)));
}

// The marker goes only while its name leads to the held file: never a file
// put in its place, and a marker gone already needs no removing.
TEST_F(RealFileSystemTest, RemovesTheMarkerOnlyWhileItsNameLeadsToIt) {
  FileSystem::Held held = -1;
  ASSERT_EQ(files_.make_held_file(held_, kMarker, kMarkerText, held), FileSystem::Made::kMade)
      << files_.last_error();
  fs::rename(path(kMarker), path("moved"));
  write_whole(path(kMarker), "another's bytes");
  EXPECT_FALSE(files_.remove_held_file(held, held_, kMarker));
  EXPECT_EQ(files_.last_error(), std::strerror(ESTALE));
  EXPECT_EQ(read_whole(path(kMarker)), "another's bytes");
  EXPECT_EQ(read_whole(path("moved")), kMarkerText);
  EXPECT_EQ(lock_met_at(path("moved")), F_UNLCK);  // let go all the same

  fs::remove(path(kMarker));
  ASSERT_EQ(files_.make_held_file(held_, kMarker, kMarkerText, held), FileSystem::Made::kMade)
      << files_.last_error();
  fs::remove(path(kMarker));
  EXPECT_TRUE(files_.remove_held_file(held, held_, kMarker));
}

// The making is stopped at every system call it makes, and the name looked
// at each time: once it is there, the file is locked and holds its bytes.
TEST_F(RealFileSystemTest, TheMarkersNameNeverLeadsToAnUnlockedOrShortFile) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    RealFileSystem files;
    FileSystem::Held held = -1;
    const bool made = files.make_held_file(held_, kMarker, kMarkerText, held) == FileSystem::Made::kMade;
    ::_exit(made ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL), 0)
      << std::strerror(errno);
  int stops = 0;
  int stops_with_the_name = 0;
  std::vector<std::string> faults;
  for (;;) {
    ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    ++stops;
    if (!fs::exists(fs::symlink_status(path(kMarker)))) continue;
    ++stops_with_the_name;
    if (lock_met_at(path(kMarker)) != F_WRLCK) faults.push_back("unlocked at stop " + std::to_string(stops));
    if (read_whole(path(kMarker)) != kMarkerText) faults.push_back("short at stop " + std::to_string(stops));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(stops_with_the_name, 0) << "the child ended before its marker had a name";
  EXPECT_EQ(faults, std::vector<std::string>{});
}

TEST_F(RealFileSystemTest, LeavesWhatHasTheMarkersNameAsItWas) {
  write_whole(path("elsewhere"), "another's bytes");
  ::chmod(path("elsewhere").c_str(), 0644);
  const struct {
    const char* what;
    void (*make)(const std::string& at);
  } cases[] = {
      {"a file",
       [](const std::string& at) {
         write_whole(at, "another's bytes");
         ::chmod(at.c_str(), 0644);
       }},
      {"a link", [](const std::string& at) { fs::create_symlink("elsewhere", at); }},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    test.make(path(kMarker));
    const ino_t inode = inode_of(path(kMarker));
    const mode_t mode = mode_of(path(kMarker));
    FileSystem::Held held = -1;
    EXPECT_EQ(files_.make_held_file(held_, kMarker, kMarkerText, held), FileSystem::Made::kAlreadyThere);
    EXPECT_EQ(inode_of(path(kMarker)), inode);
    EXPECT_EQ(mode_of(path(kMarker)), mode);
    EXPECT_EQ(read_whole(path("elsewhere")), "another's bytes");
    EXPECT_EQ(mode_of(path("elsewhere")), 0644u);
    EXPECT_EQ(lock_met_at(path("elsewhere")), F_UNLCK);
    if (fs::is_regular_file(fs::symlink_status(path(kMarker)))) {
      EXPECT_EQ(read_whole(path(kMarker)), "another's bytes");
      EXPECT_EQ(lock_met_at(path(kMarker)), F_UNLCK);
    }
    fs::remove(path(kMarker));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch_), fs::directory_iterator()), 1);
  }
}

// A system call that a seccomp filter refuses with an error: the call, an
// argument and the value it must have (under a mask), or any argument.
struct Refusal {
  long call;
  int argument;  // -1: any
  std::uint32_t mask;
  std::uint32_t value;
  int error;
};

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;  // no filter written for this one
#endif

// Refuses those calls in this process from now on; false where the kernel
// takes no filter.
bool refuse_calls(const std::vector<Refusal>& refusals) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  for (const Refusal& refusal : refusals) {
    const bool any = refusal.argument < 0;
    const auto after_call = static_cast<unsigned char>(any ? 1 : 4);
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    program.push_back(
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(refusal.call), 0, after_call));
    if (!any) {
      // The argument's low half, on a little-endian machine.
      const auto argument = static_cast<std::uint32_t>(offsetof(seccomp_data, args) +
                                                       8 * static_cast<std::size_t>(refusal.argument));
      program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument));
      program.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, refusal.mask));
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refusal.value, 0, 1));
    }
    program.push_back(BPF_STMT(
        BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal.error) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

const char* name_of(FileSystem::Made made) {
  switch (made) {
    case FileSystem::Made::kMade:
      return "made";
    case FileSystem::Made::kAlreadyThere:
      return "already there";
    case FileSystem::Made::kFailed:
      return "failed";
    case FileSystem::Made::kNotLocked:
      return "not locked";
  }
  return "?";
}

const char* name_of(FileSystem::Hold hold) {
  switch (hold) {
    case FileSystem::Hold::kHeld:
      return "held";
    case FileSystem::Hold::kHeldElsewhere:
      return "held elsewhere";
    case FileSystem::Hold::kMissing:
      return "missing";
    case FileSystem::Hold::kNotAFile:
      return "not a file";
    case FileSystem::Hold::kNotLocked:
      return "not locked";
    case FileSystem::Hold::kFailed:
      return "failed";
  }
  return "?";
}

// Whether another open file description can lock the file neither way.
bool locked_either_way(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool by_description = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_WRLCK;
  const bool by_flock = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return by_description || by_flock;
}

// Each way an older kernel or another file system can refuse what the
// marker is made with, by a seccomp filter in a child: the marker is then
// made as before, private and locked, or, where no lock can be had, not
// left behind, with the system's words for why.
TEST_F(RealFileSystemTest, MakesAndHoldsTheMarkerWhateverTheSystemLacks) {
  if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter written for this architecture";
  const Refusal no_unnamed_files = {SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, O_TMPFILE & ~O_DIRECTORY,
                                    EOPNOTSUPP};
  const Refusal no_proc = {SYS_linkat, 4, ~0u, AT_SYMLINK_FOLLOW, ENOENT};
  const Refusal no_links = {SYS_linkat, -1, 0, 0, ENOENT};
  const Refusal no_description_locks = {SYS_fcntl, 1, ~0u, F_OFD_SETLK, EINVAL};
  const Refusal description_locks_refused = {SYS_fcntl, 1, ~0u, F_OFD_SETLK, ENOLCK};
  const Refusal no_flock = {SYS_flock, -1, 0, 0, EINVAL};
  const std::string made = "made, 600, locked; held";
  const std::string no_lock = "not locked (No locks available), gone; not locked";
  const struct {
    const char* what;
    std::vector<Refusal> refusals;
    std::string expected;
  } cases[] = {
      {"no unnamed files", {no_unnamed_files}, made},
      {"a kernel older than unnamed files",
       {{SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, O_TMPFILE & ~O_DIRECTORY, EISDIR}},
       made},
      {"no /proc", {no_proc}, made},
      {"no link of an unnamed file", {no_links}, made},
      {"flock alone", {no_description_locks}, made},
      {"no lock", {description_locks_refused}, no_lock},
      {"no lock and no unnamed files", {description_locks_refused, no_unnamed_files}, no_lock},
      {"no lock of either kind",
       {no_description_locks, no_flock},
       "not locked (Invalid argument), gone; not locked"},
  };
  write_whole(path("older"), kMarkerText);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    int words[2];
    ASSERT_EQ(::pipe(words), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      ::close(words[0]);
      std::string said = "no filter";
      if (refuse_calls(test.refusals)) {
        RealFileSystem files;
        FileSystem::Held held = -1;
        const FileSystem::Made made_it = files.make_held_file(held_, kMarker, kMarkerText, held);
        said = name_of(made_it);
        if (made_it != FileSystem::Made::kMade) said += " (" + files.last_error() + ")";
        if (!fs::exists(fs::symlink_status(path(kMarker)))) {
          said += ", gone";
        } else {
          char mode[8];
          std::snprintf(mode, sizeof mode, "%o", mode_of(path(kMarker)));
          said += std::string(", ") + mode + (locked_either_way(path(kMarker)) ? ", locked" : ", unlocked");
          if (read_whole(path(kMarker)) != kMarkerText) said += ", short";
        }
        FileSystem::Held older = -1;
        said += std::string("; ") + name_of(files.hold_file(held_, "older", older));
      }
      const bool written = ::write(words[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(words[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(words[0], buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<std::size_t>(got));
    ::close(words[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said, test.expected);
    std::error_code gone;
    fs::remove(path(kMarker), gone);
  }
}

TEST_F(RealFileSystemTest, NeitherHoldsNorRewritesASecondNameOfAnotherFile) {
  write_whole(path("notes.txt"), "the user's notes");
  ::chmod(path("notes.txt").c_str(), 0644);
  ASSERT_EQ(::link(path("notes.txt").c_str(), path(kMarker).c_str()), 0) << std::strerror(errno);
  FileSystem::Held held = -1;
  EXPECT_EQ(files_.hold_file(held_, kMarker, held), FileSystem::Hold::kNotAFile);
  EXPECT_EQ(read_whole(path("notes.txt")), "the user's notes");
  EXPECT_EQ(mode_of(path("notes.txt")), 0644u);
  EXPECT_EQ(lock_met_at(path("notes.txt")), F_UNLCK);

  // A second name given after the hold: the bytes stay.
  ASSERT_EQ(::unlink(path(kMarker).c_str()), 0);
  write_whole(path(kMarker), kMarkerText);
  ASSERT_EQ(files_.hold_file(held_, kMarker, held), FileSystem::Hold::kHeld) << files_.last_error();
  ASSERT_EQ(::link(path(kMarker).c_str(), path("copy").c_str()), 0) << std::strerror(errno);
  EXPECT_FALSE(files_.rewrite_held_file(held, "run 7\n"));
  EXPECT_EQ(files_.last_error(), std::strerror(EMLINK));
  EXPECT_EQ(read_whole(path("copy")), kMarkerText);
  ASSERT_EQ(::unlink(path("copy").c_str()), 0);
  EXPECT_TRUE(files_.rewrite_held_file(held, "run 7\n")) << files_.last_error();
  EXPECT_EQ(read_whole(path(kMarker)), "run 7\n");
  files_.release(held);
}

// Only a lock on the whole file for writing is a run's; a reader's lock on
// a marker that was open to all must not pass for a live run.
TEST_F(RealFileSystemTest, TellsARunsLockFromAnotherProgramsLock) {
  const struct {
    const char* what;
    short type;
    off_t length;  // 0: to the end of the file
    FileSystem::Hold expected;
  } cases[] = {
      {"a run's lock", F_WRLCK, 0, FileSystem::Hold::kHeldElsewhere},
      {"a reader's lock", F_RDLCK, 0, FileSystem::Hold::kNotLocked},
      {"a lock on one byte", F_WRLCK, 1, FileSystem::Hold::kNotLocked},
  };
  write_whole(path(kMarker), kMarkerText);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const int other = ::open(path(kMarker).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0) << std::strerror(errno);
    struct flock lock {};
    lock.l_type = test.type;
    lock.l_whence = SEEK_SET;
    lock.l_len = test.length;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0) << std::strerror(errno);
    FileSystem::Held held = -1;
    EXPECT_EQ(files_.hold_file(held_, kMarker, held), test.expected);
    ::close(other);
  }
  FileSystem::Held held = -1;
  ASSERT_EQ(files_.hold_file(held_, kMarker, held), FileSystem::Hold::kHeld) << files_.last_error();
  files_.release(held);
}

// Taken over, not merely held: a look, or a refused take-over, changes
// nothing.
TEST_F(RealFileSystemTest, MakesAnOlderVersionsMarkerPrivateOnceRewritten) {
  write_whole(path(kMarker), kMarkerText);
  ::chmod(path(kMarker).c_str(), 0644);
  FileSystem::Held held = -1;
  ASSERT_EQ(files_.hold_file(held_, kMarker, held), FileSystem::Hold::kHeld) << files_.last_error();
  EXPECT_EQ(mode_of(path(kMarker)), 0644u);
  ASSERT_TRUE(files_.rewrite_held_file(held, kMarkerText)) << files_.last_error();
  EXPECT_EQ(mode_of(path(kMarker)), 0600u);
  EXPECT_EQ(lock_met_at(path(kMarker)), F_WRLCK);
  files_.release(held);
}

// A link in a sticky folder that others may write in (as /tmp) is followed
// only where its owner is the user or the folder's, whatever
// fs.protected_symlinks says; elsewhere as the kernel follows it.
TEST_F(RealFileSystemAsRootTest, FollowsNoLinkThatAnotherUserPlantedInASharedFolder) {
  ASSERT_EQ(::geteuid(), 0u) << "giving files to other users needs root, as CI runs the tests";
  fs::create_directories(path("target/inner"));
  const auto make_folder = [&](const char* name, mode_t mode, uid_t owner) {
    ASSERT_EQ(::mkdir(path(name).c_str(), 0700), 0) << std::strerror(errno);
    ASSERT_EQ(::chown(path(name).c_str(), owner, owner), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(path(name).c_str(), mode), 0) << std::strerror(errno);
  };
  const auto make_link = [&](const std::string& name, const std::string& to, uid_t owner) {
    ASSERT_EQ(::symlink(to.c_str(), path(name).c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(::lchown(path(name).c_str(), owner, owner), 0) << std::strerror(errno);
  };
  make_folder("shared", 01777, kOtherUser);
  make_folder("open", 0777, kOtherUser);
  make_folder("sticky", 01755, kOtherUser);
  make_link("shared/planted", "../target", kThirdUser);
  make_link("shared/users", scratch_ + "/target", 0);
  make_link("shared/folder-owners", "../target", kOtherUser);
  make_link("open/planted", "../target", kThirdUser);
  make_link("sticky/planted", "../target", kThirdUser);
  make_link("chain", "shared/users", 0);
  make_link("through-planted", "shared/planted/inner", 0);
  make_link("loop-a", "loop-b", 0);
  make_link("loop-b", "loop-a", 0);

  const std::string target = scratch_ + "/target";
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {path("shared/planted"), path("shared/planted")},
      {path("shared/planted/inner"), path("shared/planted/inner")},
      {path("through-planted"), path("through-planted")},
      {path("shared/users"), target},
      {path("shared/folder-owners"), target},
      {path("open/planted"), target},
      {path("sticky/planted"), target},
      {path("chain/inner"), target + "/inner"},
      {path("shared/users/../target/./inner/"), target + "/inner"},
      {path("shared/users/.."), scratch_},
      {path("loop-a"), path("loop-a")},
      {path("missing/inner"), path("missing/inner")},
  };
  for (const auto& test : cases) EXPECT_EQ(files_.resolved_path(test.path), test.expected) << test.path;

  // A relative path, from the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(path("shared"));
  EXPECT_EQ(files_.resolved_path(""), path("shared"));
  EXPECT_EQ(files_.resolved_path("planted"), "planted");
  EXPECT_EQ(files_.resolved_path("users/inner"), target + "/inner");
  EXPECT_EQ(files_.resolved_path("./../open/planted"), target);
  fs::current_path(before);
}

TEST_F(RealFileSystemTest, RemovesAFolderOnlyWhileItsNameLeadsToTheOneMade) {
  ASSERT_EQ(files_.make_folder_in(held_, "output", FileSystem::Access::kWhileWorking),
            FileSystem::Made::kMade);
  EXPECT_EQ(mode_of(path("output")), 0700u);
  const std::optional<FileSystem::Identity> made = files_.identity_in(held_, "output");
  ASSERT_TRUE(made) << files_.last_error();
  fs::rename(path("output"), path("moved"));
  fs::create_directory(path("output"));
  EXPECT_FALSE(files_.remove_folder_in(held_, "output", *made));
  EXPECT_EQ(files_.last_error(), std::strerror(ESTALE));
  EXPECT_TRUE(fs::is_directory(path("output")));
  EXPECT_TRUE(fs::is_directory(path("moved")));
  EXPECT_TRUE(files_.remove_folder_in(held_, "moved", *made)) << files_.last_error();
  EXPECT_FALSE(fs::exists(path("moved")));
}

// An access ACL of one entry more than the mode's, for user or group id.
std::string acl_granting_write(std::uint16_t tag, std::uint32_t id, std::uint16_t mask) {
  std::string bytes;
  const auto add = [&](std::uint32_t value, int size) {
    for (int at = 0; at < size; ++at) bytes.push_back(static_cast<char>((value >> (8 * at)) & 0xff));
  };
  add(2, 4);  // the version
  const auto entry = [&](std::uint16_t entry_tag, std::uint16_t permissions, std::uint32_t entry_id) {
    add(entry_tag, 2);
    add(permissions, 2);
    add(entry_id, 4);
  };
  entry(0x01, 7, 0xffffffff);  // the owner
  if (tag == 0x02) entry(0x02, 7, id);
  entry(0x04, 5, 0xffffffff);  // the owning group
  if (tag == 0x08) entry(0x08, 7, id);
  entry(0x10, mask, 0xffffffff);
  entry(0x20, 5, 0xffffffff);  // others
  return bytes;
}

// A group-writable folder is the user's alone where its group is the
// user's own (a private group, as adduser makes them); an ACL's entries
// count as the groups' bits do.
TEST_F(RealFileSystemAsRootTest, TellsWhoMayChangeAFolder) {
  ASSERT_EQ(::geteuid(), 0u) << "giving folders to other users needs root, as CI runs the tests";
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  const struct {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::string acl;
    FileSystem::Owner expected;
  } cases[] = {
      {"private", 0700, user, group, "", FileSystem::Owner::kUser},
      {"readable", 0755, user, group, "", FileSystem::Owner::kUser},
      {"own-group", 0775, user, group, "", FileSystem::Owner::kUser},
      {"other-group", 0775, user, kOtherGroup, "", FileSystem::Owner::kOthersMayWrite},
      {"open", 0777, user, group, "", FileSystem::Owner::kOthersMayWrite},
      {"sticky", 01777, user, group, "", FileSystem::Owner::kUser},
      {"anothers", 0700, kOtherUser, group, "", FileSystem::Owner::kAnotherUser},
      {"acl-user", 0775, user, group, acl_granting_write(0x02, kOtherUser, 7),
       FileSystem::Owner::kOthersMayWrite},
      {"acl-group", 0775, user, group, acl_granting_write(0x08, kOtherGroup, 7),
       FileSystem::Owner::kOthersMayWrite},
      {"acl-own-group", 0775, user, group, acl_granting_write(0x08, group, 7), FileSystem::Owner::kUser},
      {"acl-masked", 0755, user, group, acl_granting_write(0x02, kOtherUser, 5), FileSystem::Owner::kUser},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string folder = path(test.name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
    ASSERT_EQ(::chown(folder.c_str(), test.owner, test.group), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(folder.c_str(), test.mode), 0) << std::strerror(errno);
    if (!test.acl.empty()) {
      ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_access", test.acl.data(), test.acl.size(), 0), 0)
          << "this file system takes no ACL: " << std::strerror(errno);
    }
    EXPECT_EQ(mode_of(folder), test.mode);
    const std::optional<FileSystem::Folder> held = files_.open_folder(folder);
    ASSERT_TRUE(held) << files_.last_error();
    EXPECT_EQ(files_.owner_of(*held), test.expected);
    files_.close_folder(*held);
  }
}

// A bind mount of a folder on itself stays on the same device: only the
// kernel's own word tells it. Done in a mount namespace of a child's own,
// which goes with the child.
TEST_F(RealFileSystemAsRootTest, FindsABindMountOfAFolderOnItself) {
  fs::create_directory(path("bound"));
  fs::create_directory(path("plain"));
  fs::create_symlink("bound", path("link"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(path("bound").c_str(), path("bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(100 + std::min(errno, 150));
    // Opened anew: the folder held before reaches the mounts of the namespace it was opened in.
    RealFileSystem files;
    const std::optional<FileSystem::Folder> scratch = files.open_folder(scratch_);
    if (!scratch) ::_exit(99);
    const int found = (files.is_mount_point_in(*scratch, "bound") ? 1 : 0) |
                      (files.is_mount_point_in(*scratch, "plain") ? 2 : 0) |
                      (files.is_mount_point_in(*scratch, "link") ? 4 : 0);
    ::_exit(found);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int found = WEXITSTATUS(status);
  ASSERT_NE(found, 99) << "the scratch folder could not be opened in the child";
  ASSERT_LT(found, 100) << "a bind mount in a mount namespace of its own needs root, as CI runs the tests: "
                        << std::strerror(found - 100);
  EXPECT_EQ(found, 1) << "1: the bind mount found; 2: a plain folder taken for one; 4: a link taken for one";
}

}  // namespace
