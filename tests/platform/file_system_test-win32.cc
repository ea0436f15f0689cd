// The real file system on Windows (and under Wine), in a scratch folder of
// the test's own: held files against what other programs hold open, reads
// that refuse what is no plain file, owners, folders for the user alone,
// and flushing a folder whose marker is held.

// clang-format off
#include <windows.h>  // before the headers that need its declarations
// clang-format on
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/wide_text-win32.h"
#include "tool/scratch_directory.h"

namespace {

using Hold = FileSystem::Hold;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Another program's handle on a file, as a scanner, a viewer or an editor
// keeps one; closed with it.
class OtherHandle {
 public:
  OtherHandle(const char* name, DWORD access, DWORD share)
      : handle_(
            CreateFileA(name, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~OtherHandle() {
    if (opened()) CloseHandle(handle_);
  }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;
  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

bool exists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

class RealFileSystemOnWindows : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    here_ = files_.absolute_path(".");
    const std::optional<FileSystem::Folder> opened = files_.open_folder(here_);
    ASSERT_TRUE(opened.has_value()) << files_.last_error();
    folder_ = *opened;
  }
  void TearDown() override {
    files_.close_folder(folder_);
    ScratchDirectoryTest::TearDown();
  }

  RealFileSystem files_;
  std::string here_;
  FileSystem::Folder folder_ = 0;
};

constexpr const char* kMarker = ".djvu-split-document-run";
constexpr const char* kMarkerText = "djvu-split-document run\nhost here\nprocess 7\n";

TEST_F(RealFileSystemOnWindows, HoldsAMarkerThatNoRunHoldsAndTellsARunFromAnotherProgram) {
  enum class Setup { kNothing, kRunHolds, kOpen, kSecondName, kFolder, kDevice, kMissing };
  const struct {
    const char* label;
    Setup setup;
    DWORD access;  // of kOpen's handle
    DWORD share;
    Hold expected;
  } cases[] = {
      {"a marker nobody holds", Setup::kNothing, 0, 0, Hold::kHeld},
      {"a live run's", Setup::kRunHolds, 0, 0, Hold::kHeldElsewhere},
      // A program that shares no writing keeps a run from holding it, but
      // is no run: the leftover is not taken over while it holds it.
      {"open in a viewer that shares reading alone", Setup::kOpen, GENERIC_READ, FILE_SHARE_READ,
       Hold::kFailed},
      {"open in a program that shares nothing", Setup::kOpen, GENERIC_READ, 0, Hold::kFailed},
      {"open to its attributes alone", Setup::kOpen, FILE_READ_ATTRIBUTES, 0, Hold::kHeld},
      {"open in a reader that shares everything", Setup::kOpen, GENERIC_READ, kShareAll, Hold::kHeld},
      {"a second name of the user's notes", Setup::kSecondName, 0, 0, Hold::kNotAFile},
      {"a folder", Setup::kFolder, 0, 0, Hold::kNotAFile},
      {"a device's name", Setup::kDevice, 0, 0, Hold::kNotAFile},
      {"missing", Setup::kMissing, 0, 0, Hold::kMissing},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    std::string name = kMarker;
    RealFileSystem other_run;
    std::optional<FileSystem::Folder> others_folder;
    FileSystem::Held others_hold = 0;
    switch (test.setup) {
      case Setup::kRunHolds:
        others_folder = other_run.open_folder(here_);
        ASSERT_TRUE(others_folder.has_value());
        ASSERT_EQ(other_run.make_held_file(*others_folder, name, kMarkerText, others_hold),
                  FileSystem::Made::kMade);
        break;
      case Setup::kSecondName:
        write_file("notes.txt", "the user's notes");
        ASSERT_TRUE(CreateHardLinkA(kMarker, "notes.txt", nullptr));
        break;
      case Setup::kFolder:
        ASSERT_TRUE(CreateDirectoryA(kMarker, nullptr));
        break;
      case Setup::kDevice:
        name = "NUL";
        break;
      case Setup::kMissing:
        break;
      default:
        write_file(kMarker, kMarkerText);
        break;
    }
    std::optional<OtherHandle> others_handle;
    if (test.setup == Setup::kOpen) {
      others_handle.emplace(kMarker, test.access, test.share);
      ASSERT_TRUE(others_handle->opened());
    }

    FileSystem::Held held = 0;
    EXPECT_EQ(files_.hold_file(folder_, name, held), test.expected) << files_.last_error();
    // The words the run gives for it: the file is in use.
    if (test.expected == Hold::kFailed) {
      EXPECT_EQ(files_.last_error(), system_message(ERROR_SHARING_VIOLATION));
    }
    if (test.expected == Hold::kHeld) {
      EXPECT_TRUE(files_.is_held_at(held, folder_, name));
      files_.release(held);
    }
    others_handle.reset();
    if (others_folder) {
      other_run.release(others_hold);
      other_run.close_folder(*others_folder);
    }
    // Whatever the look found, nothing was changed.
    if (test.setup == Setup::kSecondName) {
      EXPECT_EQ(read_file("notes.txt"), "the user's notes");
    } else if (test.setup != Setup::kFolder && test.setup != Setup::kDevice &&
               test.setup != Setup::kMissing) {
      EXPECT_EQ(read_file(kMarker), kMarkerText);
    }
    RemoveDirectoryA(kMarker);
    DeleteFileA(kMarker);
    DeleteFileA("notes.txt");
  }
}

TEST_F(RealFileSystemOnWindows, RemovesTheHeldFileThroughItsOwnHandle) {
  FileSystem::Held held = 0;
  ASSERT_EQ(files_.make_held_file(folder_, kMarker, kMarkerText, held), FileSystem::Made::kMade);
  // Only a program that lets it be removed may open it while it is held:
  // none can keep its removal from happening.
  EXPECT_FALSE(OtherHandle(kMarker, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).opened());
  {
    const OtherHandle reader(kMarker, GENERIC_READ, kShareAll);
    EXPECT_TRUE(reader.opened());
    // What the reader reads is whose the marker is.
    EXPECT_EQ(files_.read_file_in(folder_, kMarker, 4096), kMarkerText);
  }
  // A name that leads to another file is not the held one's: both stay.
  write_file("another", "another file");
  FileSystem::Held second = 0;
  ASSERT_EQ(files_.hold_file(folder_, "another", second), Hold::kHeld);
  EXPECT_FALSE(files_.remove_held_file(second, folder_, kMarker));
  EXPECT_TRUE(exists(kMarker));
  EXPECT_EQ(read_file("another"), "another file");

  EXPECT_TRUE(files_.remove_held_file(held, folder_, kMarker)) << files_.last_error();
  EXPECT_FALSE(exists(kMarker));
  EXPECT_EQ(read_file("another"), "another file");
}

TEST_F(RealFileSystemOnWindows, ReadsAFileInAHeldFolderOnlyWhereItIsAPlainFile) {
  write_file("script.txt", "0001.djvu\n");
  ASSERT_TRUE(CreateDirectoryA("output", nullptr));
  const struct {
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"script.txt", "0001.djvu\n"},
      {"output", std::nullopt},
      {"NUL", std::nullopt},  // the device, which reads as empty
      {"missing.txt", std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(files_.read_file_in(folder_, test.name, 4096), test.expected);
  }
}

// A junction that stands where the program reads, holds or removes: Wine
// 10 makes none (FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED,
// and its CreateSymbolicLinkW makes nothing), so this runs on Windows alone.
TEST_F(RealFileSystemOnWindows, RefusesAJunctionSwappedInForAFileOrAFolder) {
  ASSERT_TRUE(CreateDirectoryA("users-pages", nullptr));
  write_file("users-pages\\0001.djvu", "the user's page");
  ASSERT_TRUE(CreateDirectoryA("script.txt", nullptr));
  const HANDLE junction = CreateFileA("script.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(junction, INVALID_HANDLE_VALUE);
  // A mount point's reparse data: the target as \??\C:\..., then as printed.
  const std::wstring target = L"\\??\\" + to_wide(here_) + L"\\users-pages";
  std::vector<unsigned char> data(8 + 8 + (target.size() + 2) * sizeof(wchar_t));
  const auto put16 = [&data](std::size_t at, std::size_t value) {
    data[at] = static_cast<unsigned char>(value & 0xFF);
    data[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const std::size_t target_bytes = target.size() * sizeof(wchar_t);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  put16(4, data.size() - 8);                  // the data's length
  put16(8, 0);                                // the substitute name's offset
  put16(10, target_bytes);                    // and length
  put16(12, target_bytes + sizeof(wchar_t));  // the printed name: empty
  put16(14, 0);
  std::memcpy(data.data() + 16, target.c_str(), target_bytes);
  DWORD returned = 0;
  const bool made = DeviceIoControl(junction, FSCTL_SET_REPARSE_POINT, data.data(),
                                    static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr) != 0;
  const DWORD why = GetLastError();
  CloseHandle(junction);
  if (!made && (why == ERROR_NOT_SUPPORTED || why == ERROR_INVALID_FUNCTION))
    GTEST_SKIP() << "this system makes no junctions (error " << why << ")";
  ASSERT_TRUE(made) << "error " << why;

  EXPECT_EQ(files_.kind_in(folder_, "script.txt"), FileSystem::Kind::kLink);
  EXPECT_TRUE(files_.is_mount_point_in(folder_, "script.txt"));
  EXPECT_EQ(files_.read_file_in(folder_, "script.txt", 4096), std::nullopt);
  FileSystem::Held held = 0;
  EXPECT_EQ(files_.hold_file(folder_, "script.txt", held), Hold::kNotAFile);
  EXPECT_FALSE(files_.open_folder_in(folder_, "script.txt").has_value());
  const std::optional<FileSystem::Identity> pages = files_.identity_at(here_ + "\\users-pages");
  ASSERT_TRUE(pages.has_value());
  EXPECT_FALSE(files_.remove_folder_in(folder_, "script.txt", *pages));
  EXPECT_EQ(read_file("users-pages\\0001.djvu"), "the user's page");
  RemoveDirectoryA("script.txt");  // the junction itself
}

TEST_F(RealFileSystemOnWindows, TellsWhoMayChangeAFolderItMakes) {
  const struct {
    const char* label;
    const wchar_t* dacl;  // given to the folder, if any
    FileSystem::Owner expected;
  } cases[] = {
      {"as made", nullptr, FileSystem::Owner::kUser},
      // Wine keeps this as the mode 777.
      {"everyone may write", L"D:(A;OICI;FA;;;WD)", FileSystem::Owner::kOthersMayWrite},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    if (test.dacl != nullptr) {
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(test.dacl, SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
      BOOL present = FALSE;
      BOOL defaulted = FALSE;
      PACL dacl = nullptr;
      GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
      std::wstring path(MAX_PATH, L'\0');
      path.resize(GetFullPathNameW(L"folder", MAX_PATH, path.data(), nullptr));
      EXPECT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, dacl, nullptr),
                static_cast<DWORD>(ERROR_SUCCESS));
      LocalFree(descriptor);
    }
    const std::optional<FileSystem::Folder> folder = files_.open_folder_in(folder_, "folder");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(files_.owner_of(*folder), test.expected) << files_.last_error();
    files_.close_folder(*folder);
    RemoveDirectoryA("folder");
  }
}

// The SIDs that the folder's DACL allows anything.
std::vector<std::string> allowed_sids(const char* name) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<std::string> sids;
  if (GetNamedSecurityInfoA(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return {"(unreadable)"};
  if (dacl == nullptr) sids.emplace_back("(no DACL: everyone)");
  for (DWORD index = 0; dacl != nullptr && index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    GetAce(dacl, index, &entry);
    if (static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    char* text = nullptr;
    ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &text);
    sids.emplace_back(text != nullptr ? text : "(unreadable)");
    LocalFree(text);
  }
  LocalFree(descriptor);
  return sids;
}

std::string token_user() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char information[512] = {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, information, sizeof information, &size);
  CloseHandle(token);
  char* text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(information)->User.Sid, &text);
  std::string user = text != nullptr ? text : "";
  LocalFree(text);
  return user;
}

TEST_F(RealFileSystemOnWindows, MakesAWorkFolderThatTheUserAloneMayReach) {
  ASSERT_EQ(files_.make_folder_in(folder_, "djvu-split-1", FileSystem::Access::kUsersAlone),
            FileSystem::Made::kMade);
  const std::vector<std::string> sids = allowed_sids("djvu-split-1");
  EXPECT_FALSE(sids.empty());
  for (const std::string& sid : sids) EXPECT_TRUE(sid == token_user() || sid == "S-1-5-18") << sid;
  const std::optional<FileSystem::Folder> made = files_.open_folder_in(folder_, "djvu-split-1");
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(files_.owner_of(*made), FileSystem::Owner::kUser);
  files_.close_folder(*made);
  EXPECT_EQ(files_.make_folder_in(folder_, "djvu-split-1", FileSystem::Access::kUsersAlone),
            FileSystem::Made::kAlreadyThere);
}

TEST_F(RealFileSystemOnWindows, FlushesAFolderWhoseMarkerItHoldsAndPassesOverReadOnlyFiles) {
  write_file("0001.djvu", "a page");
  write_file("book.djvu", "the user's read-only document");
  make_read_only("book.djvu");
  FileSystem::Held held = 0;
  ASSERT_EQ(files_.make_held_file(folder_, kMarker, kMarkerText, held), FileSystem::Made::kMade);
  EXPECT_TRUE(files_.make_durable(folder_)) << files_.last_error();
  {
    // A page that another program holds without sharing writing cannot be
    // flushed, and is not said to be.
    const OtherHandle viewer("0001.djvu", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(viewer.opened());
    EXPECT_FALSE(files_.make_durable(folder_));
  }
  EXPECT_TRUE(files_.remove_held_file(held, folder_, kMarker));
  SetFileAttributesA("book.djvu", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
