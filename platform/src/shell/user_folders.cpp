/*
 * Answers the shell's folder queries from the current machine profile. KnownFolderPath hands back
 * a new copy that the caller frees with FreeTaskMemory, FolderPath writes into the caller's
 * buffer, and UserProfileDirectory reports the needed size when the buffer is missing or short. A
 * profile folder left empty is answered as not found.
 */
#include "platform/user_folders.h"

#include "platform/kernel.h"
#include "platform/machine.h"

#include "kernel/profile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vexl::shell {
namespace {

// Matches the identifier field by field, with the Data4 bytes compared as a block.
bool SameFolderId(const KNOWNFOLDERID& a, const KNOWNFOLDERID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

}  // namespace

LPVOID AllocateTaskMemory(SIZE_T bytes)
{
    // A zero-byte request asks for one byte.
    return std::malloc(bytes ? bytes : 1);
}

void FreeTaskMemory(LPVOID block)
{
    std::free(block);
}

HRESULT KnownFolderPath(REFKNOWNFOLDERID folderId, DWORD flags, HANDLE token, LPWSTR* path)
{
    (void)flags;
    (void)token;
    // The path is cleared first, so every later failure leaves it null.
    if (!path) return E_INVALIDARG;
    *path = nullptr;
    // The shared pointer keeps the profile alive while its folder is copied.
    const std::shared_ptr<const machine::Profile> current = machine::CurrentProfile();
    const machine::Profile& profile = *current;
    std::u16string folder;
    if (SameFolderId(folderId, FOLDERID_LocalAppDataLow)) {
        folder = profile.localAppDataLow;
    } else if (SameFolderId(folderId, FOLDERID_Profile)) {
        folder = profile.userProfile;
    } else {
        return E_INVALIDARG;
    }
    if (folder.empty()) return HRESULT_FILE_NOT_FOUND;
    // One unit more for the terminator.
    auto* block = static_cast<WCHAR*>(AllocateTaskMemory((folder.size() + 1) * sizeof(WCHAR)));
    if (!block) return E_OUTOFMEMORY;
    folder.copy(block, folder.size());
    block[folder.size()] = 0;
    *path = block;
    return S_OK;
}

HRESULT FolderPath(int csidl, LPWSTR path)
{
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    const std::shared_ptr<const machine::Profile> profile = machine::CurrentProfile();
    std::u16string folder;
    // CSIDL_FLAG_CREATE is masked off and accepted; no folder is created.
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL:
        folder = profile->personalFolder;
        break;
    case CSIDL_PROFILE:
        folder = profile->userProfile;
        break;
    default:
        return E_INVALIDARG;
    }
    if (folder.empty()) return HRESULT_FILE_NOT_FOUND;
    // The text and its terminator must fit in MAX_PATH units: 259 characters pass, 260 are
    // refused.
    if (folder.size() >= MAX_PATH) return E_INVALIDARG;
    folder.copy(path, folder.size());
    path[folder.size()] = 0;
    return S_OK;
}

BOOL UserProfileDirectory(HANDLE token, LPWSTR profileDirectory, LPDWORD size)
{
    // The token is only checked for null.
    if (!token || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string folder = machine::CurrentProfile()->userProfile;
    if (folder.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(folder.size() + 1);
    // The needed size counts the terminator, so a 10-character folder asks for 11.
    if (!profileDirectory || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    folder.copy(profileDirectory, folder.size());
    profileDirectory[folder.size()] = 0;
    *size = needed;
    return TRUE;
}

}  // namespace vexl::shell
