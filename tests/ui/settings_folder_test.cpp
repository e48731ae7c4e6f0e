// The shared settings folder: its attributes and security as stored by the
// machine, the rights they give a user who is not an administrator, the
// recursive delete that must not follow a planted link, and the copy helpers.
#include "ui/services/settings_folder.h"

#include "common/core/osinfo.h"
#include "common/storage/bidi_config.h"
#include "platform/machine.h"
#include "platform/win32.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

namespace fs = std::filesystem;
constexpr const WCHAR* kFolder = u"C:\\_vexl";

using Bytes = std::vector<std::uint8_t>;

struct StoredSecurity {
    Bytes owner;
    Bytes dacl;
    bool daclPresent = false;
};

// Reads the owner and DACL of a path into byte copies. The first call passes no buffer only to
// learn the needed size. If the second call fails, the result stays empty: no owner, no DACL bytes
// and daclPresent false. Later checks read an empty owner as "nothing stored".
StoredSecurity ReadSecurity(const WCHAR* path)
{
    DWORD needed = 0;
    // With a null buffer and zero length this call fails but fills needed, so the buffer below is
    // sized exactly.
    GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    Bytes buffer(needed);
    StoredSecurity stored;
    if (!GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed))
        return stored;
    // The returned descriptor is self-relative, so Owner and Dacl are byte offsets from the buffer
    // start, with zero meaning absent. memcpy avoids reading the header through a misaligned cast.
    SECURITY_DESCRIPTOR_RELATIVE header;
    std::memcpy(&header, buffer.data(), sizeof header);
    stored.daclPresent = (header.Control & SE_DACL_PRESENT) != 0;
    // A SID is 8 bytes plus 4 per sub-authority, with the count at byte 1. For example, two
    // sub-authorities give 8 + 4 * 2 = 16 bytes.
    if (header.Owner)
        stored.owner.assign(buffer.begin() + header.Owner,
                            buffer.begin() + header.Owner + 8 + 4 * buffer[header.Owner + 1]);
    if (header.Dacl) {
        // The ACL's total size sits little-endian in bytes 2 and 3 of its header, low byte first.
        // It covers the header and every ACE.
        const WORD size = static_cast<WORD>(buffer[header.Dacl + 2] | buffer[header.Dacl + 3] << 8);
        stored.dacl.assign(buffer.begin() + header.Dacl, buffer.begin() + header.Dacl + size);
    }
    return stored;
}

const Bytes kAdministratorsOwner = {0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05,
                                    0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00};
const Bytes kEveryoneFullDacl = {
    0x02, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00,                           // ACL header
    0x00, 0x03, 0x14, 0x00, 0xFF, 0x01, 0x1F, 0x00,                           // ACE: allowed, OI|CI, FILE_ALL_ACCESS
    0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};  // S-1-1-0

// Changes the machine profile's administrator flag through a load, edit and save. Later calls in
// the same test run as that kind of user until it is set back.
void SetAdministrator(bool administrator)
{
    machine::Profile profile = machine::LoadProfile();
    profile.administrator = administrator;
    machine::SaveProfile(profile);
}

// Creates or truncates the file and writes the text without its terminator. It returns false when
// the open fails, as it does when the folder's DACL refuses the caller. GetLastError then still
// holds the open's error.
bool WriteText(const WCHAR* path, const char* text)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    CloseHandle(file);
    return ok;
}

class SettingsFolderTest : public UiPrinterTest {};

TEST_F(SettingsFolderTest, CreatingTheExistingFolderMakesItHiddenAndGivesItTheExactSecurity)
{
    WCHAR folder[MAX_PATH] = {};
    // The folder name must come back nonempty before it is compared with the expected path.
    ASSERT_GT(ui::GetDataFolder(folder, MAX_PATH, printer_, nullptr), 0);
    EXPECT_EQ(std::u16string(folder), std::u16string(kFolder));

    // The folder already exists, through the fixture's .keep file, so this checks that creating it
    // again succeeds. It also checks that the call hides the folder and stamps the exact owner and
    // DACL bytes.
    EXPECT_TRUE(ui::CreateDataFolder(printer_));
    EXPECT_TRUE(GetFileAttributesW(kFolder) & FILE_ATTRIBUTE_HIDDEN);
    const StoredSecurity stored = ReadSecurity(kFolder);
    EXPECT_EQ(stored.owner, kAdministratorsOwner);
    EXPECT_EQ(stored.dacl, kEveryoneFullDacl);
    // Only the folder itself: the file already in it keeps what it had.
    EXPECT_TRUE(ReadSecurity(u"C:\\_vexl\\.keep").owner.empty());
}

// Only the folder and the files directly in it are secured. The subfolder and the file nested
// below it keep no stored owner and no DACL.
TEST_F(SettingsFolderTest, SecuringTheFolderReachesItsFilesButNotASubfolder)
{
    machine::WriteFile(u"C:\\_vexl\\VXSET.ini", "[P]\r\n");
    machine::WriteFile(u"C:\\_vexl\\vexl\\20260101000000base\\R0000001.rsb", "[us]\r\n");
    // SecureDataFolder works from a context, so one is created for the call and destroyed before
    // the checks.
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(ui::SecureDataFolder(context));
    ReleaseDriverContext(context, kReleaseDestroy);

    for (const WCHAR* path : {kFolder, u"C:\\_vexl\\VXSET.ini"}) {
        const StoredSecurity stored = ReadSecurity(path);
        EXPECT_EQ(stored.owner, kAdministratorsOwner);
        EXPECT_EQ(stored.dacl, kEveryoneFullDacl);
    }
    for (const WCHAR* path : {u"C:\\_vexl\\vexl", u"C:\\_vexl\\vexl\\20260101000000base\\R0000001.rsb"}) {
        const StoredSecurity stored = ReadSecurity(path);
        EXPECT_TRUE(stored.owner.empty());
        EXPECT_FALSE(stored.daclPresent);
    }
}

// Before NT 5 the folder is not secured: the bidirectional INI file is
// prepared open to every user instead, an existing one too.
TEST_F(SettingsFolderTest, BeforeNt5SecuringPreparesTheBidirectionalIniOpenToEveryone)
{
    // Lowering the stored OS version to 4.0 sends SecureDataFolder down its pre-NT 5 path.
    // ForgetOsAnswers runs before the context is created, and again at the end of the test.
    machine::Profile profile = machine::LoadProfile();
    profile.osMajor = 4;
    profile.osMinor = 0;
    machine::SaveProfile(profile);
    ForgetOsAnswers();
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    WCHAR bidiIni[MAX_PATH] = {};
    ASSERT_TRUE(GetBidiIniPath(context, bidiIni, MAX_PATH));
    // The first pass has no INI file and the second writes one first. Both must end with the open
    // DACL, and neither may touch the folder's owner.
    for (const bool existed : {false, true}) {
        if (existed) machine::WriteFile(bidiIni, "[P]\r\nBidiFlag=1\r\n");
        EXPECT_TRUE(ui::SecureDataFolder(context));
        EXPECT_EQ(ReadSecurity(bidiIni).dacl, kEveryoneFullDacl) << existed;
        EXPECT_TRUE(ReadSecurity(kFolder).owner.empty());
    }
    // The second pass must leave an existing file's content alone and change only its security.
    EXPECT_EQ(HostText(bidiIni), "[P]\r\nBidiFlag=1\r\n");
    ReleaseDriverContext(context, kReleaseDestroy);
    ForgetOsAnswers();
}

TEST_F(SettingsFolderTest, AUserWhoIsNoAdministratorWorksInTheFolderButCannotTakeItOver)
{
    // The folder is created while the profile is still that of an administrator, so it gets the
    // shared security before the user is lowered.
    ASSERT_TRUE(ui::CreateDataFolder(printer_));
    // A folder only the administrators may use, beside it.
    machine::WriteFile(u"C:\\admins\\.keep", "");
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        // Two sub-authorities build the builtin administrators SID. It is freed once the
        // descriptor has been applied.
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                             0, 0, &administrators));
        // InitializeAcl needs DWORD alignment. The 64 bytes hold the ACL header and the single
        // ACE.
        alignas(4) BYTE acl[64] = {};
        SECURITY_DESCRIPTOR descriptor{};
        ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION));
        ASSERT_TRUE(
            AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl), ACL_REVISION, 3, FILE_ALL_ACCESS, administrators));
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl), FALSE);
        ASSERT_TRUE(SetFileSecurityW(u"C:\\admins", DACL_SECURITY_INFORMATION, &descriptor));
        FreeSid(administrators);
    }
    // From here until it is set back, every file call runs as a user who is not an administrator.
    SetAdministrator(false);

    // Presets can be written, rewritten and deleted in the shared folder.
    EXPECT_TRUE(WriteText(u"C:\\_vexl\\user0000.rst", "[P]\r\nRstMachine=1\r\n"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"P", u"Name", u"Mine", u"C:\\_vexl\\user0000.rst"));
    EXPECT_TRUE(CreateDirectoryW(u"C:\\_vexl\\sub", nullptr));
    // It cannot be given to the user, and it cannot be removed while it holds files.
    PSECURITY_DESCRIPTOR owner = ui::MakeAdminsOwnerDescriptor();
    ASSERT_NE(owner, nullptr);
    // Even the administrators' own owner descriptor is refused for this user, with
    // ERROR_INVALID_OWNER. The owner check that follows confirms nothing changed.
    EXPECT_FALSE(SetFileSecurityW(kFolder, OWNER_SECURITY_INFORMATION, owner));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_OWNER);
    ui::FreeOwnerDescriptor(owner);
    // The folder still holds .keep, user0000.rst and sub, so removing it fails.
    EXPECT_FALSE(RemoveDirectoryW(kFolder));
    EXPECT_EQ(ReadSecurity(kFolder).owner, kAdministratorsOwner);

    // The administrators' folder refuses him.
    EXPECT_FALSE(WriteText(u"C:\\admins\\x.ini", "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"C:\\admins\\.keep"));
    // Once the user is an administrator again, the same write succeeds. This shows the refusals
    // came from the user's rights and not from the path.
    SetAdministrator(true);
    EXPECT_TRUE(WriteText(u"C:\\admins\\x.ini", "x"));
}

TEST_F(SettingsFolderTest, RemovingTheFolderDeletesALinkPlantedInsideButNotWhatItLeadsTo)
{
    machine::WriteFile(u"C:\\_vexl\\VXSET.ini", "[P]\r\n");
    machine::WriteFile(u"C:\\_vexl\\vexl\\pkg\\R1.rsb", "x");
    machine::WriteFile(u"C:\\_vexl\\ro.rst", "x");
    SetFileAttributesW(u"C:\\_vexl\\ro.rst", FILE_ATTRIBUTE_READONLY);
    machine::WriteFile(u"C:\\precious\\keep.txt", "keep");
    machine::WriteFile(u"C:\\precious.txt", "keep");
    // machine_.host maps a machine path to the real file-system path, where the std::filesystem
    // links are planted.
    const fs::path folder = machine_.host(kFolder);
    // A directory link, a file link and a dangling link are planted. Removal must delete each link
    // itself and never enter or delete the place it points to.
    fs::create_directory_symlink(machine_.host(u"C:\\precious"), folder / "link");
    fs::create_symlink(machine_.host(u"C:\\precious.txt"), folder / "filelink.txt");
    fs::create_symlink(machine_.host(u"C:\\nowhere"), folder / "dangling");
    // Creating after planting secures the folder the links already sit in.
    ASSERT_TRUE(ui::CreateDataFolder(printer_));

    // The result is not checked here, because the read-only file makes this first removal
    // incomplete.
    ui::RemoveDataFolder();

    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_FALSE(fs::is_symlink(folder / "filelink.txt"));
    EXPECT_FALSE(fs::is_symlink(folder / "dangling"));
    EXPECT_FALSE(fs::exists(folder / "vexl"));
    EXPECT_TRUE(fs::exists(machine_.host(u"C:\\precious\\keep.txt")));
    EXPECT_TRUE(fs::exists(machine_.host(u"C:\\precious.txt")));
    // The read-only preset keeps the folder from going; everything else went.
    EXPECT_TRUE(fs::exists(folder / "ro.rst"));
    // With the read-only mark cleared, a second removal succeeds and takes the folder itself.
    SetFileAttributesW(u"C:\\_vexl\\ro.rst", FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(ui::RemoveDataFolder());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SettingsFolderTest, DeletingByPatternTakesReadOnlyFilesAndReportsNoMatch)
{
    machine::WriteFile(u"C:\\_vexl\\a.rsd", "x");
    machine::WriteFile(u"C:\\_vexl\\b.rsd", "x");
    machine::WriteFile(u"C:\\_vexl\\c.rsq", "x");
    SetFileAttributesW(u"C:\\_vexl\\b.rsd", FILE_ATTRIBUTE_READONLY);
    // No file matches *.rsb, and this is reported as FALSE. The matching call deletes both .rsd
    // files, read-only b.rsd included, and leaves c.rsq.
    EXPECT_FALSE(ui::DeleteFilesByPattern(u"C:\\_vexl\\*.rsb"));
    EXPECT_TRUE(ui::DeleteFilesByPattern(u"C:\\_vexl\\*.rsd"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\_vexl\\a.rsd"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\_vexl\\b.rsd"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(u"C:\\_vexl\\c.rsq"), INVALID_FILE_ATTRIBUTES);
}

// Sets only the last-write time, leaving creation and access times as null. The seconds are turned
// into FILETIME ticks and split into the low and high DWORDs FILETIME stores. A failed ASSERT here
// returns only from this helper, not from the calling test.
void SetWriteTime(const WCHAR* path, std::uint64_t seconds)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::uint64_t ticks = (seconds + 11644473600ULL) * 10000000ULL;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Reads the whole file as text. A missing file opens as a failed stream and yields an empty
// string, which the copy checks count as "not copied".
std::string Content(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SettingsFolderTest, CopyModesReplaceTargetsAsTheirTimesSay)
{
    struct Case {
        std::uint16_t mode;
        bool sourceThere;
        bool targetThere;
        // Positive means the target is newer. For example, 5 puts the target 5 seconds after the
        // source.
        int targetAge;  // target time minus source time
        BOOL result;
        bool copied;
    };
    // Mode 1 copies only onto a missing target, and keeps an existing one even if it is older.
    // Mode 2 copies when the times differ in either direction or the target is missing. Equal
    // times return FALSE without copying, and a missing source is FALSE in both modes.
    const Case cases[] = {
        {1, true, false, 0, TRUE, true},   {1, true, true, -5, TRUE, false}, {1, false, false, 0, FALSE, false},
        {2, true, true, -5, TRUE, true},   {2, true, true, 5, TRUE, true},   {2, true, true, 0, FALSE, false},
        {2, false, true, 0, FALSE, false}, {2, true, false, 0, TRUE, true},
    };
    const WCHAR* source = u"C:\\src\\file.dat";
    const WCHAR* target = u"C:\\dst\\file.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " source " << c.sourceThere << " target "
                                        << c.targetThere << " age " << c.targetAge);
        // Each case starts from empty folders. The .keep files create both folders, so only the
        // source and target files vary.
        fs::remove_all(machine_.host(u"C:\\src"));
        fs::remove_all(machine_.host(u"C:\\dst"));
        machine::WriteFile(u"C:\\dst\\.keep", "");
        machine::WriteFile(u"C:\\src\\.keep", "");
        if (c.sourceThere) {
            machine::WriteFile(source, "new");
            SetWriteTime(source, 1'700'000'000);
        }
        if (c.targetThere) {
            machine::WriteFile(target, "old");
            SetWriteTime(target, 1'700'000'000 + c.targetAge);
        }
        EXPECT_EQ(ui::CopyFileByMode(target, source, c.mode), c.result);
        EXPECT_EQ(Content(machine_.host(target)) == "new", c.copied);
    }
    // A relative target is refused. A target naming the source in other letter case returns TRUE.
    EXPECT_FALSE(ui::CopyFileByMode(u"dst\\file.dat", source, 2));
    EXPECT_TRUE(ui::CopyFileByMode(u"C:\\SRC\\FILE.DAT", source, 2));
}

TEST_F(SettingsFolderTest, ADriverFileGoesToTheSystemFolderUnlessThatOneIsNewer)
{
    const std::u16string driverFile = std::u16string(kDriverFolder) + u"\\VXEXTRA.DAT";
    const WCHAR* systemFile = u"C:\\WINDOWS\\system32\\VXEXTRA.DAT";
    machine::WriteFile(driverFile, "new");
    SetWriteTime(driverFile.c_str(), 1'700'000'000);
    // The first copy lands in the system folder and has its archive attribute set.
    EXPECT_TRUE(ui::CopyDriverFileToSystemDirFor(u"VXEXTRA.DAT", nullptr, 2, printer_));
    EXPECT_EQ(Content(machine_.host(systemFile)), "new");
    EXPECT_EQ(GetFileAttributesW(systemFile) & FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE);

    machine::WriteFile(systemFile, "newer");
    SetWriteTime(systemFile, 1'700'000'100);
    // The system copy is 100 seconds newer, so it is kept. After its time is set back before the
    // driver file's, the next call replaces it.
    EXPECT_TRUE(ui::CopyDriverFileToSystemDirFor(u"VXEXTRA.DAT", nullptr, 2, printer_));
    EXPECT_EQ(Content(machine_.host(systemFile)), "newer");
    SetWriteTime(systemFile, 1'600'000'000);
    EXPECT_TRUE(ui::CopyDriverFileToSystemDirFor(u"VXEXTRA.DAT", nullptr, 2, printer_));
    EXPECT_EQ(Content(machine_.host(systemFile)), "new");
    // A file absent from the driver folder makes the call fail.
    EXPECT_FALSE(ui::CopyDriverFileToSystemDirFor(u"MISSING.DAT", nullptr, 1, printer_));
}

}  // namespace
}  // namespace vexl::test
