/*
 * Builds the names of settings files by giving a file name a new extension and joining it to a
 * directory: the per-user or shared settings directory for the ".rsr" copy, the driver directory
 * for ".rsd" or ".rsq" names, or the file's own folder. FileNameWithExtension makes the new
 * file-name part, and each builder joins it to its directory with the path_text writers. Every
 * builder answers FALSE when an input is missing or the join does not fit.
 */
#include "common/storage/settings_file_names.h"

#include "common/core/context.h"
#include "common/core/osinfo.h"
#include "common/core/path_text.h"
#include "common/storage/directories.h"

#include <string>

namespace vexl {
namespace {

using namespace path_text;

// The file-name part of path with the text after its last dot replaced;
// a name without a dot gets the dot and the extension appended.
std::u16string FileNameWithExtension(const WCHAR* path, Text extension)
{
    const Text name = View(FindFileNamePart(path));
    // rfind finds the last dot, so only the last extension is replaced: "a.b.rsd" becomes
    // "a.b.rsq", and "name" becomes "name.rsq".
    const std::size_t dot = name.rfind(u'.');
    std::u16string result(dot == Text::npos ? name : name.substr(0, dot));
    result += u'.';
    result += extension;
    return result;
}

}  // namespace

// ---- settings-file names ---------------------------------------------------------------------------

BOOL BuildUserCopyPathEx(WCHAR* out, const WCHAR* path, int size, DriverContext* context)
{
    if (out == nullptr || path == nullptr || size <= 0) return FALSE;
    WCHAR directory[MAX_PATH] = {};
    // The per-user directory is chosen only on a terminal server, and not when the caller kind of
    // the work area asks for the shared settings directory.
    const bool perUser =
        IsTerminalServerCached(context ? context->printer : nullptr) &&
        !(context && context->workArea && (context->workArea->callerKind & kCallerSharedSettingsDirectory));
    const int length = perUser ? GetUserSettingsDirectory(directory, MAX_PATH, context)
                               : GetSettingsDirectory(directory, MAX_PATH, context);
    if (length == 0) return FALSE;
    return WriteJoined(out, size, {View(directory), u"\\", FileNameWithExtension(path, u"rsr")}) ? TRUE : FALSE;
}

BOOL BuildUserCopyPath(WCHAR* out, const WCHAR* path, int size, DriverContext* context)
{
    return BuildUserCopyPathEx(out, path, size, context);
}

BOOL BuildDriverDirSettingsName(WCHAR* out, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    if (out == nullptr || path == nullptr || context == nullptr) return FALSE;
    WCHAR directory[MAX_PATH] = {};
    GetDriverDirectoryForPrinter(context->printer, directory);
    // With neither flag the name keeps its own extension; kSettingsNameRsd is tested first, so
    // with both flags the name ends in ".rsd". The result is written into MAX_PATH characters of
    // out.
    std::u16string name(View(FindFileNamePart(path)));
    if (flags & kSettingsNameRsd) {
        name = FileNameWithExtension(path, u"rsd");
    } else if (flags & kSettingsNameRsq) {
        name = FileNameWithExtension(path, u"rsq");
    }
    return WriteJoinedOrEmpty(out, MAX_PATH, {View(directory), name}) ? TRUE : FALSE;
}

BOOL BuildDriverRsqPath(WCHAR* out, const WCHAR* path, int size, DriverContext* context)
{
    (void)size;
    return BuildDriverDirSettingsName(out, path, kSettingsNameRsq, context);
}

BOOL ReplaceExtension(WCHAR* out, const WCHAR* path, const WCHAR* extension)
{
    if (out == nullptr || path == nullptr || path[0] == 0 || extension == nullptr) return FALSE;
    const Text whole = path;
    const Text name = View(FindFileNamePart(path));
    // The folder is the text before the file-name part, with its separator: for "C:\s\a.rsd" and
    // "rsq" the result is "C:\s\a.rsq".
    const Text folder = whole.substr(0, whole.size() - name.size());
    return WriteJoined(out, MAX_PATH, {folder, FileNameWithExtension(path, View(extension))}) ? TRUE : FALSE;
}

BOOL ReplaceExtensionRsd(WCHAR* out, const WCHAR* path, int size)
{
    (void)size;
    return ReplaceExtension(out, path, u"rsd");
}

BOOL ReplaceExtensionRsq(WCHAR* out, const WCHAR* path, int size)
{
    (void)size;
    return ReplaceExtension(out, path, u"rsq");
}

}  // namespace vexl
