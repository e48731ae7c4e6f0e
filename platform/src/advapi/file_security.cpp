// SetFileSecurityW and GetFileSecurityW: the owner and the DACL kept with the
// machine's files and folders (kernel/entry_security.h).
#include "platform/security.h"

#include "platform/kernel.h"
#include "platform/machine.h"

#include "kernel/entry_security.h"
#include "kernel/files_host.h"
#include "kernel/profile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

using namespace vexl::platform;
namespace fs = std::filesystem;

// Writes only the owner and DACL parts that securityInformation asks for, to what is kept with the
// host file that fileName maps to; any other bits are ignored.
BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION securityInformation,
                      PSECURITY_DESCRIPTOR securityDescriptor)
{
    if (!securityDescriptor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const fs::path path = HostFile(fileName);
    struct stat status {};
    if (path.empty() || ::lstat(path.c_str(), &status) != 0) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
        return FALSE;
    }
    // lstat does not follow links, so a symbolic link is refused itself rather than acting on its
    // target.
    if (S_ISLNK(status.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    SECURITY_DESCRIPTOR descriptor;
    std::memcpy(&descriptor, securityDescriptor, sizeof descriptor);
    // Owner and Dacl are used as pointers below, so only an absolute descriptor is accepted; a
    // self-relative one holds offsets there.
    if (descriptor.Revision != SECURITY_DESCRIPTOR_REVISION || (descriptor.Control & SE_SELF_RELATIVE)) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    // For example, OWNER|DACL needs WRITE_OWNER|WRITE_DAC; with neither bit set, needed is 0 and
    // no access check is made.
    const ACCESS_MASK needed = ((securityInformation & OWNER_SECURITY_INFORMATION) ? WRITE_OWNER : 0) |
                               ((securityInformation & DACL_SECURITY_INFORMATION) ? WRITE_DAC : 0);
    if (needed && !HasFileAccess(path, needed)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }

    // Every check finishes before anything is written, so a rejected call changes nothing kept.
    std::optional<Bytes> owner;
    if (securityInformation & OWNER_SECURITY_INFORMATION) {
        const auto* sid = static_cast<const BYTE*>(descriptor.Owner);
        if (!sid || !IsValidSid(descriptor.Owner)) {
            SetLastError(ERROR_INVALID_OWNER);
            return FALSE;
        }
        // Only an administrator may give an entry an owner.
        if (!vexl::machine::CurrentProfile()->administrator) {
            SetLastError(ERROR_INVALID_OWNER);
            return FALSE;
        }
        owner = Bytes(sid, sid + GetLengthSid(descriptor.Owner));
    }
    std::optional<Bytes> dacl;
    if (securityInformation & DACL_SECURITY_INFORMATION) {
        if (!(descriptor.Control & SE_DACL_PRESENT) || !descriptor.Dacl) {
            // A missing or null DACL is kept as zero bytes, which GetFileSecurityW turns back into
            // SE_DACL_PRESENT with no DACL offset.
            dacl = Bytes{};  // a null DACL allows everything
        } else {
            if (!IsValidAcl(descriptor.Dacl)) {
                SetLastError(ERROR_INVALID_ACL);
                return FALSE;
            }
            const auto* bytes = reinterpret_cast<const BYTE*>(descriptor.Dacl);
            // AclSize covers the ACL header and all of its ACEs, so the whole list is kept.
            dacl = Bytes(bytes, bytes + descriptor.Dacl->AclSize);
        }
    }
    // The owner is written before the DACL, so a failed DACL write leaves the new owner in place.
    if ((owner && !WriteKept(path, kOwnerName, *owner)) || (dacl && !WriteKept(path, kDaclName, *dacl))) {
        SetLastError(ErrorFromErrno(errno, path));
        return FALSE;
    }
    return TRUE;
}

// Builds a self-relative descriptor and sets lengthNeeded whenever the file exists, so a caller
// can ask for the size first and then call again.
BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requestedInformation,
                      PSECURITY_DESCRIPTOR securityDescriptor, DWORD length, LPDWORD lengthNeeded)
{
    if (!lengthNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const fs::path path = HostFile(fileName);
    struct stat status {};
    if (path.empty() || ::lstat(path.c_str(), &status) != 0) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
        return FALSE;
    }
    std::optional<Bytes> owner;
    std::optional<Bytes> dacl;
    // A requested part with nothing kept for it is left out of the descriptor.
    if (requestedInformation & OWNER_SECURITY_INFORMATION) owner = ReadKept(path, kOwnerName);
    if (requestedInformation & DACL_SECURITY_INFORMATION) dacl = ReadKept(path, kDaclName);
    if (owner && !IsValidSidAt(owner->data(), owner->size())) owner.reset();

    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    header.Control = SE_SELF_RELATIVE;
    // The layout is header, then owner SID, then DACL, with offsets from the start: with a 20-byte
    // header and a 12-byte SID, Owner is 20 and Dacl is 32.
    Bytes out(sizeof header);
    if (owner) {
        header.Owner = static_cast<DWORD>(out.size());
        out.insert(out.end(), owner->begin(), owner->end());
    }
    if (dacl) {
        header.Control |= SE_DACL_PRESENT;
        // An empty kept DACL is a null DACL: it is marked present with a Dacl offset of 0.
        if (!dacl->empty()) {
            header.Dacl = static_cast<DWORD>(out.size());
            out.insert(out.end(), dacl->begin(), dacl->end());
        }
    }
    // The header is copied last because its offsets are only known after the parts are appended.
    std::memcpy(out.data(), &header, sizeof header);
    *lengthNeeded = static_cast<DWORD>(out.size());
    // A null or short buffer gets ERROR_INSUFFICIENT_BUFFER, with lengthNeeded already set for the
    // retry.
    if (!securityDescriptor || length < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(securityDescriptor, out.data(), out.size());
    return TRUE;
}
