// The security and the kept attributes of the machine's entries: what the
// file functions check before they open, create or delete, and the kept
// owner and DACL that SetFileSecurityW and GetFileSecurityW write and read.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::platform {

// The hidden and system attributes kept with an entry.
DWORD KeptAttributes(const std::filesystem::path& path);
bool KeepAttributes(const std::filesystem::path& path, DWORD attributes);

// Whether any entry of the machine keeps an owner, a DACL or kept
// attributes; while none does, every access is allowed. A caller that holds
// the root's text (RootText()) passes it.
bool MachineKeepsSecurity();
bool MachineKeepsSecurity(std::string_view root);
// Drops what is remembered of the machine's marker: the machine changed.
void ForgetKeptSecurity();

// Whether the machine profile's user may use the entry so, by its security
// (security.h); a folder's rights decide the creation of entries in it.
bool HasFileAccess(const std::filesystem::path& path, ACCESS_MASK access);
bool MayDeleteEntry(const std::filesystem::path& path);
bool MayCreateIn(const std::filesystem::path& folder, bool subfolder);

// The owner SID and the DACL kept with an entry, by the names of their
// extended attributes. Reads answer nothing while the machine keeps no
// security; the first write marks that it does.
constexpr const char* kOwnerName = "user.vexl.owner";
constexpr const char* kDaclName = "user.vexl.dacl";
using Bytes = std::vector<BYTE>;
std::optional<Bytes> ReadKept(const std::filesystem::path& path, const char* name);
bool WriteKept(const std::filesystem::path& path, const char* name, const Bytes& bytes);

// Whether room bytes at sid hold a whole SID.
bool IsValidSidAt(const BYTE* sid, std::size_t room);

}  // namespace vexl::platform
