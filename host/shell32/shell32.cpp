// The shell library. SHGetKnownFolderPath hands out the path of a known
// folder of the user, as the machine profile has it, in a block of the task
// allocator that CoTaskMemFree of ole32.dll frees; SHGetFolderPathW writes
// the path of a CSIDL folder into the caller's buffer.
#include "platform/user_folders.h"

VEXL_API HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD flags, HANDLE token, LPWSTR* path);
VEXL_API HRESULT SHGetFolderPathW(struct HWND__* window, int csidl, HANDLE token, DWORD flags, LPWSTR path);

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD flags, HANDLE token, LPWSTR* path)
{
    return vexl::shell::KnownFolderPath(folderId, flags, token, path);
}

HRESULT SHGetFolderPathW(struct HWND__*, int csidl, HANDLE, DWORD, LPWSTR path)
{
    return vexl::shell::FolderPath(csidl, path);
}
