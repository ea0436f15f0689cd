#ifndef DJVU_SPLIT_SCRIPT_FOLDER_SECURITY_WIN32_H_
#define DJVU_SPLIT_SCRIPT_FOLDER_SECURITY_WIN32_H_

// Who may change a folder, told from its owner and its DACL, and the
// security a folder for this user alone is made with: the calls of
// advapi32.dll that Windows XP has.

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/file_system.h"

// Who may change a folder with this owner and DACL (nullptr: none, which
// lets everyone do anything), for a process whose token's user is `user`
// and, where `administrator`, whose token is a member of BUILTIN\Administrators,
// which then stands for the user (an elevated prompt makes its folders the
// Administrators'). Rights that inherit-only and deny entries give are
// passed over: the first apply only below the folder, and the second take
// nothing away that matters here.
FileSystem::Owner owner_from_security(PSID owner, const ACL* dacl, PSID user, bool administrator);

// The security of the folder held open on `folder` (with READ_CONTROL),
// against this process's token; nothing, with the thread's last error set,
// where the system cannot tell.
std::optional<FileSystem::Owner> owner_of_folder(HANDLE folder);

// A security descriptor whose protected DACL grants this process's user, and
// SYSTEM, full control of a new folder and of all that is made in it, and
// nobody else anything: no inherited entry of a shared place reaches it.
class UsersAloneSecurity {
 public:
  UsersAloneSecurity();
  UsersAloneSecurity(const UsersAloneSecurity&) = delete;
  UsersAloneSecurity& operator=(const UsersAloneSecurity&) = delete;
  // Nothing, with the thread's last error set, where it could not be made.
  SECURITY_ATTRIBUTES* attributes() { return made_ ? &attributes_ : nullptr; }

 private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> system_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool made_ = false;
};

#endif  // DJVU_SPLIT_SCRIPT_FOLDER_SECURITY_WIN32_H_
