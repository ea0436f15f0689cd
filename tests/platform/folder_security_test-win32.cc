// Who may change a folder, told from owners and DACLs written in SDDL, as
// Windows gives them for the folders users meet: their own, another user's,
// an elevated prompt's, a drive's root, a FAT volume's.

// clang-format off
#include <windows.h>  // before sddl.h, which needs its declarations
// clang-format on
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

#include "platform/folder_security-win32.h"

namespace {

using Owner = FileSystem::Owner;

// The user of the table's process, and another.
constexpr const wchar_t* kUser = L"S-1-5-21-1004336348-1177238915-682003330-1001";
// Differs from kUser only in its last number, so only a SID comparison, not a prefix, tells the
// two users apart.
constexpr const wchar_t* kOtherUser = L"S-1-5-21-1004336348-1177238915-682003330-1002";

// A security descriptor made from SDDL, freed with it.
class Descriptor {
 public:
  // If the SDDL does not convert, descriptor_ stays nullptr and valid() reports it; the call's
  // result is not checked here, so each use asserts valid() first.
  explicit Descriptor(const std::wstring& sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                         nullptr);
  }
  ~Descriptor() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool valid() const { return descriptor_ != nullptr; }
  // The SID returned points into descriptor_'s memory, so it is only good while this Descriptor
  // lives.
  PSID owner() const {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor_, &owner, &defaulted);
    return owner;
  }
  // A null result means the descriptor has no DACL, which the table reads as everyone may do
  // anything. A present DACL with no entries, as "O:USERD:" gives, is a non-null ACL with zero
  // entries, and the table expects kUser for it.
  const ACL* dacl() const {
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted);
    return present ? dacl : nullptr;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Replaces every occurrence, searching on after the text just put in, so a replacement that
// contains from is not replaced again. For example, "O:USERD:(A;;FA;;;USER)" with USER made kUser
// changes both places.
std::wstring replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The table expects these outcomes. A deny entry does not make a folder the user's or not. An
// entry marked IO reaches only what is made below and is not counted. Adding files alone (0x2)
// counts for Users but not for guests.
TEST(OwnerFromSecurity, TellsTheUsersFoldersFromOthersAndFromThoseOthersMayChange) {
  // In the SDDL, USER and OTHER stand for the two users' SIDs.
  const struct {
    const char* label;
    const wchar_t* sddl;
    // Passed as owner_from_security's last argument. Only the Administrators-owned case sets it,
    // and there it turns kAnotherUser into kUser.
    bool administrator;
    Owner expected;
  } cases[] = {
      {"the user's, as in the profile", L"O:USERD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;USER)", false,
       Owner::kUser},
      {"another user's", L"O:OTHERD:(A;OICI;FA;;;OTHER)(A;OICI;FA;;;USER)", false, Owner::kAnotherUser},
      {"another user's, read by everyone", L"O:OTHERD:(A;OICI;FA;;;OTHER)(A;OICI;0x1200a9;;;WD)", false,
       Owner::kAnotherUser},
      {"the Administrators', made at an elevated prompt", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true,
       Owner::kUser},
      {"the Administrators', to a process that is not elevated", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
       false, Owner::kAnotherUser},
      {"SYSTEM's", L"O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;USER)", false, Owner::kAnotherUser},
      {"the user's, read by everyone", L"O:USERD:(A;OICI;FA;;;USER)(A;OICI;0x1200a9;;;WD)", false,
       Owner::kUser},
      {"the user's, with Users allowed to read and run", L"O:USERD:(A;OICI;FA;;;USER)(A;OICI;0x1200a9;;;BU)",
       false, Owner::kUser},
      {"a drive's root, where Authenticated Users may make folders",
       L"O:USERD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;;0x4;;;AU)"
       L"(A;OICIIO;SDGXGWGR;;;AU)",
       false, Owner::kUser},
      {"a folder below a drive's root, with its inherited rights",
       L"O:USERD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)"
       L"(A;OICIIOID;SDGXGWGR;;;AU)",
       false, Owner::kUser},
      {"an entry for Authenticated Users that reaches only what is made below",
       L"O:USERD:(A;OICI;FA;;;USER)(A;OICIIO;SDGXGWGR;;;AU)", false, Owner::kUser},
      {"CREATOR OWNER's full control for what is made below", L"O:USERD:(A;OICI;FA;;;USER)(A;OICIIO;GA;;;CO)",
       false, Owner::kUser},
      {"everyone may write", L"O:USERD:(A;OICI;FA;;;USER)(A;OICI;0x1301ff;;;WD)", false,
       Owner::kOthersMayWrite},
      {"Users may add files alone, as the machine's accounts may below a drive's root",
       L"O:USERD:(A;OICI;FA;;;USER)(A;;0x2;;;BU)", false, Owner::kUser},
      {"guests may add files", L"O:USERD:(A;OICI;FA;;;USER)(A;;0x2;;;BG)", false, Owner::kOthersMayWrite},
      {"anonymous logons may write", L"O:USERD:(A;OICI;FA;;;USER)(A;;GW;;;AN)", false,
       Owner::kOthersMayWrite},
      {"another user may remove entries", L"O:USERD:(A;OICI;FA;;;USER)(A;;0x40;;;OTHER)", false,
       Owner::kOthersMayWrite},
      {"another user may write, generically", L"O:USERD:(A;OICI;FA;;;USER)(A;;GW;;;OTHER)", false,
       Owner::kOthersMayWrite},
      {"another user may change the rights", L"O:USERD:(A;OICI;FA;;;USER)(A;;WD;;;OTHER)", false,
       Owner::kOthersMayWrite},
      {"everyone is denied", L"O:USERD:(D;OICI;FA;;;WD)(A;OICI;FA;;;USER)", false, Owner::kUser},
      {"no entries at all", L"O:USERD:", false, Owner::kUser},
      {"no DACL: everyone may do anything", L"O:USER", false, Owner::kOthersMayWrite},
      {"a FAT volume, which has no users to tell apart", L"O:WD", false, Owner::kUser},
  };
  // Built only to get kUser as a PSID. It must outlive the loop, since user points into it.
  Descriptor user_only(replaced(L"O:USER", L"USER", kUser));
  ASSERT_TRUE(user_only.valid());
  const PSID user = user_only.owner();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    // The placeholders become SIDs. For example, "O:OTHERD:(A;OICI;FA;;;OTHER)" gets kOtherUser as
    // both its owner and its entry's trustee.
    const Descriptor descriptor(replaced(replaced(test.sddl, L"OTHER", kOtherUser), L"USER", kUser));
    ASSERT_TRUE(descriptor.valid());
    EXPECT_EQ(owner_from_security(descriptor.owner(), descriptor.dacl(), user, test.administrator),
              test.expected);
  }
}

}  // namespace
