// Owners and DACLs of folders, read and made with advapi32.dll's calls, each
// of which Windows XP has.

#include "platform/folder_security-win32.h"

#include <aclapi.h>

#include <initializer_list>
#include <utility>

namespace {

using SidBytes = std::vector<unsigned char>;

// A SID of this authority and these parts, such as S-1-5-18 (SYSTEM).
SidBytes sid_of(SID_IDENTIFIER_AUTHORITY authority, std::initializer_list<DWORD> parts) {
  const auto count = static_cast<UCHAR>(parts.size());
  SidBytes sid(GetSidLengthRequired(count));
  InitializeSid(sid.data(), &authority, count);
  DWORD index = 0;
  for (const DWORD part : parts) *GetSidSubAuthority(sid.data(), index++) = part;
  return sid;
}

SidBytes nt_sid(std::initializer_list<DWORD> parts) { return sid_of(SECURITY_NT_AUTHORITY, parts); }

SidBytes administrators_sid() { return nt_sid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); }

bool same_sid(PSID one, const SidBytes& other) {
  return EqualSid(one, const_cast<unsigned char*>(other.data())) != 0;
}

// The user of this process's token; nothing, with the thread's last error
// set, where it cannot be read.
std::optional<SidBytes> token_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> information(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, information.data(), size, &size) != 0;
  const DWORD error = GetLastError();
  CloseHandle(token);
  if (!read) {
    SetLastError(error);
    return std::nullopt;
  }
  const PSID user = reinterpret_cast<const TOKEN_USER*>(information.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(user);
  return SidBytes(bytes, bytes + GetLengthSid(user));
}

// Rights that let the holder put entries in a folder, rename or remove them,
// or give itself those rights.
constexpr DWORD kChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC |
                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

FileSystem::Owner owner_from_security(PSID owner, const ACL* dacl, PSID user, bool administrator) {
  const SidBytes system = nt_sid({SECURITY_LOCAL_SYSTEM_RID});
  const SidBytes administrators = administrators_sid();
  const SidBytes everyone = sid_of(SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID});
  // An entry for CREATOR OWNER is a pattern for what inherits it, and one for
  // OWNER RIGHTS (S-1-3-4) speaks of the owner, the user here.
  const SidBytes creator_owner = sid_of(SECURITY_CREATOR_SID_AUTHORITY, {SECURITY_CREATOR_OWNER_RID});
  const SidBytes owner_rights = sid_of(SECURITY_CREATOR_SID_AUTHORITY, {4});
  // The groups of the machine's own signed-in accounts, which Windows lets
  // change every folder below a drive's root that is not in a profile
  // (C:\Books, D:\ whole). Refusing them would refuse most folders users
  // keep books in; and while a run works, the folders and the marker it
  // holds open without delete sharing cannot be renamed, replaced or removed
  // by anyone, so nothing it removes can be swapped for another's (those
  // accounts could still change the files in them, as any of the user's
  // files there).
  const SidBytes authenticated_users = nt_sid({SECURITY_AUTHENTICATED_USER_RID});
  const SidBytes interactive = nt_sid({SECURITY_INTERACTIVE_RID});
  const SidBytes users = nt_sid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
  // A volume without security (FAT, a USB stick) reports everyone as the
  // owner: it has no users to tell apart.
  const bool owned_by_nobody = owner == nullptr || same_sid(owner, everyone);
  if (owned_by_nobody) return FileSystem::Owner::kUser;
  if (!EqualSid(owner, user) && !(administrator && same_sid(owner, administrators)))
    return FileSystem::Owner::kAnotherUser;
  if (dacl == nullptr) return FileSystem::Owner::kOthersMayWrite;  // a null DACL lets anyone do anything
  const auto ours = [&](PSID sid) {
    return EqualSid(sid, user) || same_sid(sid, system) || same_sid(sid, administrators) ||
           same_sid(sid, creator_owner) || same_sid(sid, owner_rights) ||
           same_sid(sid, authenticated_users) || same_sid(sid, interactive) || same_sid(sid, users);
  };
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), index, &entry)) return FileSystem::Owner::kOthersMayWrite;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both lay out the mask and then the SID.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & kChangingRights) != 0 && !ours(const_cast<DWORD*>(&allowed->SidStart)))
          return FileSystem::Owner::kOthersMayWrite;
        break;
      }
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        // Files have none; whoever such an entry names, it is not told apart.
        if ((static_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(entry)->Mask & kChangingRights) != 0)
          return FileSystem::Owner::kOthersMayWrite;
        break;
      default:
        break;
    }
  }
  return FileSystem::Owner::kUser;
}

std::optional<FileSystem::Owner> owner_of_folder(HANDLE folder) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    SetLastError(read);
    return std::nullopt;
  }
  std::optional<FileSystem::Owner> who;
  if (const std::optional<SidBytes> user = token_user_sid()) {
    SidBytes administrators = administrators_sid();
    // Membership counts only where enabled: an elevated token's, not the
    // filtered one of an administrator's ordinary prompt.
    BOOL administrator = FALSE;
    if (!CheckTokenMembership(nullptr, administrators.data(), &administrator)) administrator = FALSE;
    who = owner_from_security(owner, dacl, const_cast<unsigned char*>(user->data()), administrator != FALSE);
  }
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return who;
}

UsersAloneSecurity::UsersAloneSecurity() : system_(nt_sid({SECURITY_LOCAL_SYSTEM_RID})) {
  std::optional<SidBytes> user = token_user_sid();
  if (!user) return;
  user_ = std::move(*user);
  const DWORD entry = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);  // without its SidStart
  const DWORD size = sizeof(ACL) + 2 * entry + GetLengthSid(user_.data()) + GetLengthSid(system_.data());
  acl_.resize(size);
  ACL* const acl = reinterpret_cast<ACL*>(acl_.data());
  constexpr DWORD kInheritedBelow = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  made_ = InitializeAcl(acl, size, ACL_REVISION) &&
          AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritedBelow, FILE_ALL_ACCESS, user_.data()) &&
          AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritedBelow, FILE_ALL_ACCESS, system_.data()) &&
          InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
          SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}
