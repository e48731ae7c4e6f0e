/*
 * Checks Win32 system-information and security calls against a TestMachine built from a
 * machine::Profile: version queries, user and computer names, the administrator check, system
 * message text and AccessCheck over hand-built descriptors. Each test builds a TestMachine, or
 * uses the MachineTest fixture, before it calls the API, so every answer comes from the profile
 * fields set just before. IsTerminalSuite and IsUserAdministrator run a driver's checks call for
 * call, and their tests compare the results with the profile. Descriptor and the AccessCheckTest
 * fixture share SIDs and an impersonation token that the fixture opens in its constructor and
 * releases in its destructor.
 */
#include "platform/win32.h"
#include "support/test_machine.h"

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Sets only the version fields; every other field keeps the Profile default, which is why the
// version test compares wProductType with profile.productType rather than with a fixed value.
machine::Profile OsProfile(DWORD major, DWORD minor, DWORD build, DWORD platformId, std::u16string servicePack,
                           WORD suiteMask = 0)
{
    machine::Profile profile;
    profile.osMajor = major;
    profile.osMinor = minor;
    profile.osBuild = build;
    profile.platformId = platformId;
    profile.servicePack = std::move(servicePack);
    profile.suiteMask = suiteMask;
    return profile;
}

// ---- Version ----------------------------------------------------------------

TEST(VersionTest, GetVersionExAnswersTheProfile)
{
    // Each row holds the values the call derives rather than copies: the build number, and the
    // service pack major read from the text ("Service Pack 3" gives 3, " A " gives 0). In the
    // Windows 98 row, 0x040A08AE puts major 4 and minor 10 in the high word 0x040A and the build
    // 2222 in the low word 0x08AE.
    struct Case {
        machine::Profile profile;
        DWORD buildNumber;
        WORD servicePackMajor;
    } cases[] = {
        {OsProfile(4, 0, 1381, 2, u"Service Pack 6"), 1381, 6},
        {OsProfile(5, 0, 2195, 2, u"Service Pack 4"), 2195, 4},
        {OsProfile(5, 1, 2600, 2, u"Service Pack 3"), 2600, 3},
        {OsProfile(5, 2, 3790, 2, u"Service Pack 2", VER_SUITE_TERMINAL), 3790, 2},
        {OsProfile(6, 1, 7601, 2, u"Service Pack 1"), 7601, 1},
        // Windows 98: the high word of the build number holds the version.
        {OsProfile(4, 10, 2222, 1, u" A "), 0x040A08AE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile.osMajor << "." << c.profile.osMinor);
        // The machine lives for one iteration, so each case starts from its own profile alone.
        TestMachine machine(c.profile);

        OSVERSIONINFOW info;
        std::memset(&info, 0, sizeof info);
        // 276 is the plain structure's size: five DWORDs (20 bytes) plus the 128-character
        // szCSDVersion (256 bytes).
        info.dwOSVersionInfoSize = 276;
        ASSERT_TRUE(GetVersionExW(&info));
        EXPECT_EQ(info.dwMajorVersion, c.profile.osMajor);
        EXPECT_EQ(info.dwMinorVersion, c.profile.osMinor);
        EXPECT_EQ(info.dwBuildNumber, c.buildNumber);
        EXPECT_EQ(info.dwPlatformId, c.profile.platformId);
        EXPECT_EQ(std::u16string(info.szCSDVersion), c.profile.servicePack);

        OSVERSIONINFOEXW extended;
        // Filling with 0xFF first shows that the call writes every extended field, including the
        // zero service pack minor.
        std::memset(&extended, 0xFF, sizeof extended);
        // 284 is 276 plus the three WORDs and two BYTEs of the extended structure; the size field
        // alone tells the call to fill them.
        extended.dwOSVersionInfoSize = 284;
        ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)));
        EXPECT_EQ(extended.dwMajorVersion, c.profile.osMajor);
        EXPECT_EQ(extended.wServicePackMajor, c.servicePackMajor);
        EXPECT_EQ(extended.wServicePackMinor, 0);
        EXPECT_EQ(extended.wSuiteMask, c.profile.suiteMask);
        EXPECT_EQ(extended.wProductType, c.profile.productType);
    }
}

TEST(VersionTest, GetVersionExRefusesAnotherSize)
{
    TestMachine machine;
    // Only the two exact sizes are accepted: each of these fails with ERROR_INVALID_PARAMETER and
    // leaves the zeroed structure untouched.
    for (DWORD size : {0u, 148u, 275u, 280u}) {
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = size;
        EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(info.dwMajorVersion, 0u);
    }
    EXPECT_FALSE(GetVersionExW(nullptr));
}

// The terminal-server test of the driver on systems without the probe.
BOOL IsTerminalSuite()
{
    // With VER_SUITENAME and VER_AND, every bit set in wSuiteMask must be present on the machine;
    // no other field is compared, because the type mask names only the suite.
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.wSuiteMask = VER_SUITE_TERMINAL;
    return VerifyVersionInfoW(&info, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND));
}

TEST(VersionTest, VerifyVersionFindsTheTerminalSuite)
{
    struct Case {
        WORD suiteMask;
        BOOL terminal;
    } cases[] = {{VER_SUITE_TERMINAL, TRUE},
                 {VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, TRUE},
                 {0, FALSE},
                 {VER_SUITE_ENTERPRISE, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suiteMask);
        TestMachine machine(OsProfile(5, 0, 2195, 2, u"", c.suiteMask));
        // Clearing the error first tells the outcomes apart: a match leaves ERROR_SUCCESS, while a
        // mismatch returns FALSE with ERROR_OLD_WIN_VERSION.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(IsTerminalSuite(), c.terminal);
        EXPECT_EQ(GetLastError(), c.terminal ? ERROR_SUCCESS : ERROR_OLD_WIN_VERSION);
    }
}

TEST(VersionTest, VerifyVersionComparesMajorMinorAndServicePackAsOneNumber)
{
    TestMachine machine(OsProfile(6, 1, 7601, 2, u"Service Pack 1"));
    // With these three bits the fields are compared as one number, major first, then minor, then
    // service pack: the machine's 6.1 SP1 is below 6.1 SP2 and 7.0, equal to 6.1 SP1 and above
    // 6.0.
    constexpr DWORD kVersion = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
    struct Case {
        DWORD major, minor;
        WORD servicePack;
        DWORD typeMask;
        BYTE condition;
        BOOL match;
    } cases[] = {
        {5, 2, 0, kVersion, VER_GREATER_EQUAL, TRUE},  // the minor 1 is below 2, the version is not
        {6, 1, 1, kVersion, VER_GREATER_EQUAL, TRUE},
        {6, 1, 2, kVersion, VER_GREATER_EQUAL, FALSE},
        {6, 1, 1, kVersion, VER_EQUAL, TRUE},
        {6, 0, 0, kVersion, VER_LESS, FALSE},
        {7, 0, 0, kVersion, VER_LESS, TRUE},
        {5, 0, 0, VER_MAJORVERSION, VER_GREATER, TRUE},
        {0, 2, 0, VER_MINORVERSION, VER_LESS_EQUAL, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " sp" << c.servicePack << " cond "
                                        << int(c.condition));
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = sizeof info;
        info.dwMajorVersion = c.major;
        info.dwMinorVersion = c.minor;
        info.wServicePackMajor = c.servicePack;
        // Each row builds its condition mask for exactly the bits in its type mask, and only those
        // fields are compared: with VER_MINORVERSION alone, the machine's minor 1 is checked
        // against 2 and the major 0 in the row is ignored.
        EXPECT_EQ(VerifyVersionInfoW(&info, c.typeMask, VerSetConditionMask(0, c.typeMask, c.condition)), c.match);
    }

    OSVERSIONINFOEXW info{};
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    // VER_PLATFORM_WIN32_NT equals the platform id 2 given to the profile, so the equality holds.
    EXPECT_TRUE(VerifyVersionInfoW(&info, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
    // An empty type mask is refused with ERROR_BAD_ARGUMENTS, even though the condition mask names
    // a field.
    EXPECT_FALSE(VerifyVersionInfoW(&info, 0, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
    EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
    // A field in the type mask without a condition in the condition mask is refused the same way.
    EXPECT_FALSE(VerifyVersionInfoW(&info, VER_PLATFORMID, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
    EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
}

// ---- User and computer --------------------------------------------------------

TEST(NameTest, UserAndComputerNamesTakeTwoCalls)
{
    machine::Profile profile;
    profile.userName = u"Jos\u00e9";
    profile.computerName = u"PRINTHOST";
    TestMachine machine(profile);

    // A null buffer with size 0 is the sizing call: it fails with ERROR_INSUFFICIENT_BUFFER and
    // reports 5, the four characters of the name plus the terminator.
    DWORD size = 0;
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 5u);
    std::u16string user(size, u'?');
    ASSERT_TRUE(GetUserNameW(user.data(), &size));
    // GetUserNameW counts the terminator in the size it returns, so the size stays 5 and the
    // buffer ends in the null.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(user, std::u16string(u"Jos\u00e9") + u'\0');

    // GetComputerNameW counts the other way: 9 characters leaves no room for the terminator after
    // the nine-letter name, so the call fails with ERROR_BUFFER_OVERFLOW and reports the 10 it
    // needs.
    size = 9;
    std::u16string computer(10, u'?');
    EXPECT_FALSE(GetComputerNameW(computer.data(), &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(GetComputerNameW(computer.data(), &size));
    // On success the size comes back without the terminator, 9 and not 10.
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(computer, std::u16string(u"PRINTHOST") + u'\0');
}

// ---- Security -------------------------------------------------------------------

// The administrator check, step by step as the driver runs it.
BOOL IsUserAdministrator()
{
    // Stays FALSE on every path that fails before AccessCheck reports.
    BOOL accessStatus = FALSE;
    // Impersonating gives the thread its own token; if it fails, OpenThreadToken reports
    // ERROR_NO_TOKEN and the process token is opened instead.
    const BOOL impersonating = ImpersonateSelf(SecurityImpersonation);
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) && GetLastError() == ERROR_NO_TOKEN)
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (token && AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                          0, 0, 0, 0, &administrators)) {
        // The 16 extra bytes cover the 8-byte ACL header and the 8-byte ACE header, so a 16-byte
        // SID makes an ACL of exactly 32 bytes, the layout the ACL test checks byte for byte.
        const DWORD aclSize = GetLengthSid(administrators) + 16;
        acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
        descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
        // Each step runs only if the one before succeeded; the DACL grants mask 3 to
        // Administrators, which is also owner and group, because AccessCheck refuses a descriptor
        // without them.
        if (acl && descriptor && InitializeAcl(acl, aclSize, ACL_REVISION) &&
            AddAccessAllowedAce(acl, ACL_REVISION, 3, administrators) &&
            InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) &&
            SetSecurityDescriptorOwner(descriptor, administrators, FALSE) &&
            SetSecurityDescriptorGroup(descriptor, administrators, FALSE) && IsValidSecurityDescriptor(descriptor)) {
            // The mapping turns GENERIC_READ into 1, GENERIC_WRITE into 2, GENERIC_EXECUTE into
            // nothing and GENERIC_ALL into 3; asking for right 1 then succeeds only for a token
            // that holds the Administrators SID.
            GENERIC_MAPPING mapping{1, 2, 0, 3};
            PRIVILEGE_SET privileges;
            // 20 bytes is the privilege set size AccessCheck reports when it is given less.
            DWORD privilegesLength = 20;
            DWORD granted = 0;
            // A failed call counts as not administrator, not as an error.
            if (!AccessCheck(descriptor, token, 1, &mapping, &privileges, &privilegesLength, &granted, &accessStatus))
                accessStatus = FALSE;
        }
    }
    // acl and descriptor are null when the SID step failed; cleanup runs on every path, with the
    // revert last, after the token is closed.
    LocalFree(acl);
    LocalFree(descriptor);
    if (administrators) FreeSid(administrators);
    if (token) CloseHandle(token);
    // Reverting only when impersonation succeeded leaves the thread as it was found.
    if (impersonating) RevertToSelf();
    return accessStatus;
}

TEST(SecurityTest, AdministratorCheckAnswersTheProfile)
{
    for (bool administrator : {true, false}) {
        SCOPED_TRACE(administrator);
        machine::Profile profile;
        profile.administrator = administrator;
        TestMachine machine(profile);
        EXPECT_EQ(IsUserAdministrator(), administrator ? TRUE : FALSE);

        // The check reverted: the thread has no token of its own again.
        HANDLE token = nullptr;
        // A leftover impersonation would let OpenThreadToken succeed; ERROR_NO_TOKEN shows that
        // the check reverted.
        EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
        EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
    }
}

// ---- System messages --------------------------------------------------------

// The system's words for an error are in the user's language, or in the
// language asked; a code without words answers nothing.
TEST(SystemMessageTest, FormatMessageSpeaksTheUsersLanguageOrTheOneAsked)
{
    // Each row gives the profile locale, the language passed to FormatMessageW, the code and the
    // text expected back.
    struct Case {
        LCID locale;
        DWORD language;
        DWORD code;
        const char16_t* text;  // null: no text
    } cases[] = {
        {0x0409, LANG_USER_DEFAULT, ERROR_DISK_FULL, u"The disk is full.\r\n"},
        {0x0407, LANG_USER_DEFAULT, ERROR_DISK_FULL, u"Der Datentr\u00e4ger ist voll.\r\n"},
        {0x0407, LANG_USER_DEFAULT, ERROR_ACCESS_DENIED, u"Der Zugriff wurde verweigert.\r\n"},
        {0x0407, 0x0409, ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
        {0x0409, 0x0407, ERROR_ACCESS_DENIED, u"Der Zugriff wurde verweigert.\r\n"},
        {0x0407, LANG_USER_DEFAULT, 0x7FFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.locale << " " << c.language << " " << c.code);
        machine::Profile profile;
        profile.locale = c.locale;
        TestMachine machine(profile);
        WCHAR* text = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, c.code, c.language, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        // A code with no text returns 0 with ERROR_MR_MID_NOT_FOUND and allocates nothing, so
        // there is nothing to free.
        if (c.text == nullptr) {
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), c.text);
        // The returned length leaves out the terminator and includes the trailing CR LF.
        EXPECT_EQ(length, std::u16string(c.text).size());
        LocalFree(text);
    }
}

// Not const, because AllocateAndInitializeSid takes a non-const authority pointer.
SID_IDENTIFIER_AUTHORITY g_ntAuthority = SECURITY_NT_AUTHORITY;
SID_IDENTIFIER_AUTHORITY g_worldAuthority = SECURITY_WORLD_SID_AUTHORITY;

// A descriptor owned by the Administrators group, with a DACL made of the
// given allowed ACEs, a NULL DACL, or none.
class Descriptor {
public:
    struct Ace {
        PSID sid;
        ACCESS_MASK mask;
    };
    // Aces attaches the listed ACEs, and an empty list denies everything; Null attaches a NULL
    // DACL, which grants what is asked; Absent sets no DACL, which also grants, as the no DACL
    // row's 7 shows.
    enum class Dacl { Aces, Null, Absent };

    // record_ is an absolute descriptor holding pointers to owner_ and to acl_'s buffer, so this
    // object must outlive every use of get().
    Descriptor(Dacl kind, std::vector<Ace> aces = {})
    {
        // S-1-5-32-544, the same SID IsUserAdministrator builds from named constants; it serves as
        // both owner and group.
        AllocateAndInitializeSid(&g_ntAuthority, 2, 32, 544, 0, 0, 0, 0, 0, 0, &owner_);
        std::size_t size = sizeof(ACL);
        // An allowed ACE takes 8 bytes plus its SID: Everyone (12 bytes) and Administrators (16
        // bytes) give 8 + 20 + 24 = 52.
        for (const Ace& ace : aces) size += 8 + GetLengthSid(ace.sid);
        acl_.resize(size);
        // The ACL is built for every kind, but only Aces attaches it.
        InitializeAcl(Acl(), static_cast<DWORD>(size), ACL_REVISION);
        for (const Ace& ace : aces) AddAccessAllowedAce(Acl(), ACL_REVISION, ace.mask, ace.sid);
        InitializeSecurityDescriptor(&record_, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorOwner(&record_, owner_, FALSE);
        SetSecurityDescriptorGroup(&record_, owner_, FALSE);
        // Absent leaves the DACL unset; Null marks it present with a null ACL.
        if (kind != Dacl::Absent)
            SetSecurityDescriptorDacl(&record_, TRUE, kind == Dacl::Aces ? Acl() : nullptr, FALSE);
    }
    // Only owner_ comes from the system; acl_ frees itself.
    ~Descriptor() { FreeSid(owner_); }

    PSECURITY_DESCRIPTOR get() { return &record_; }

private:
    PACL Acl() { return reinterpret_cast<PACL>(acl_.data()); }

    PSID owner_ = nullptr;
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR record_{};
};

class AccessCheckTest : public MachineTest {
protected:
    // The SIDs must exist before the cases refer to them; the thread impersonates first, so token_
    // is an impersonation token, the kind AccessCheck requires.
    AccessCheckTest()
    {
        // Everyone: the world authority with one subauthority, 0.
        AllocateAndInitializeSid(&g_worldAuthority, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone_);
        AllocateAndInitializeSid(&g_ntAuthority, 2, 32, 544, 0, 0, 0, 0, 0, 0, &administrators_);
        AllocateAndInitializeSid(&g_ntAuthority, 2, 32, 547, 0, 0, 0, 0, 0, 0, &powerUsers_);
        ImpersonateSelf(SecurityImpersonation);
        OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token_);
    }
    // Closes the token before reverting, then frees the three SIDs.
    ~AccessCheckTest() override
    {
        CloseHandle(token_);
        RevertToSelf();
        for (PSID sid : {everyone_, administrators_, powerUsers_}) FreeSid(sid);
    }

    struct Result {
        BOOL called;
        BOOL status;
        DWORD granted;
    };
    Result Check(Descriptor& descriptor, DWORD desired, HANDLE token = nullptr)
    {
        // Generic read, write, execute and all map to 1, 2, 4 and 7, so a GENERIC_ALL request or
        // ACE stands for 7.
        GENERIC_MAPPING mapping{1, 2, 4, 7};
        PRIVILEGE_SET privileges;
        // sizeof PRIVILEGE_SET is the 20 bytes the call needs; 12 is refused.
        DWORD privilegesLength = sizeof privileges;
        Result result{};
        // called is the call's own result and status whether access was granted; a working call
        // can still deny, which leaves called TRUE and status FALSE.
        result.called = AccessCheck(descriptor.get(), token ? token : token_, desired, &mapping, &privileges,
                                    &privilegesLength, &result.granted, &result.status);
        return result;
    }

    PSID everyone_ = nullptr;
    PSID administrators_ = nullptr;
    PSID powerUsers_ = nullptr;
    HANDLE token_ = nullptr;
};

TEST_F(AccessCheckTest, GrantsWhatTheTokensAcesCover)
{
    using Dacl = Descriptor::Dacl;
    // Worked rows: MAXIMUM_ALLOWED with ACEs of 1 and 4 grants 1|4 = 5; an ACE of GENERIC_WRITE
    // maps to 2 and covers a request for 2; asking for 0 grants nothing, and status is FALSE.
    struct Case {
        const char* what;
        Dacl dacl;
        std::vector<Descriptor::Ace> aces;
        DWORD desired;
        BOOL status;
        DWORD granted;
    } cases[] = {
        {"NULL DACL", Dacl::Null, {}, 2, TRUE, 2},
        {"no DACL", Dacl::Absent, {}, GENERIC_ALL, TRUE, 7},
        {"empty DACL", Dacl::Aces, {}, 1, FALSE, 0},
        {"read for everyone", Dacl::Aces, {{everyone_, 1}}, GENERIC_READ, TRUE, 1},
        {"rights of two ACEs add up", Dacl::Aces, {{everyone_, 1}, {administrators_, 2}}, 3, TRUE, 3},
        {"a right missing", Dacl::Aces, {{everyone_, 1}}, 3, FALSE, 0},
        {"another group's ACE", Dacl::Aces, {{powerUsers_, 7}}, 1, FALSE, 0},
        {"generic ACE mask", Dacl::Aces, {{everyone_, GENERIC_WRITE}}, 2, TRUE, 2},
        {"maximum allowed", Dacl::Aces, {{everyone_, 1}, {administrators_, 4}}, MAXIMUM_ALLOWED, TRUE, 5},
        {"nothing asked", Dacl::Aces, {{everyone_, 7}}, 0, FALSE, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built per row from SIDs the fixture owns, and destroyed at the end of the iteration.
        Descriptor descriptor(c.dacl, c.aces);
        ASSERT_TRUE(IsValidSecurityDescriptor(descriptor.get()));
        const Result result = Check(descriptor, c.desired);
        // Every row expects the call to work; a denial shows only in status and a granted mask of
        // 0.
        EXPECT_TRUE(result.called);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.granted, c.granted);
    }
}

TEST_F(AccessCheckTest, RefusesAProcessTokenAShortPrivilegeSetAndAnIncompleteDescriptor)
{
    // A NULL DACL would grant any request, so each failure below comes from the arguments alone.
    Descriptor descriptor(Descriptor::Dacl::Null);
    HANDLE processToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &processToken));
    // A process token is not an impersonation token and is refused with
    // ERROR_NO_IMPERSONATION_TOKEN.
    EXPECT_FALSE(Check(descriptor, 1, processToken).called);
    EXPECT_EQ(GetLastError(), ERROR_NO_IMPERSONATION_TOKEN);
    EXPECT_TRUE(CloseHandle(processToken));

    GENERIC_MAPPING mapping{1, 2, 4, 7};
    PRIVILEGE_SET privileges;
    // 12 bytes is short of a PRIVILEGE_SET; the call fails and writes back the 20 it needs.
    DWORD privilegesLength = 12;
    DWORD granted = 0;
    BOOL status = FALSE;
    EXPECT_FALSE(AccessCheck(descriptor.get(), token_, 1, &mapping, &privileges, &privilegesLength, &granted, &status));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(privilegesLength, 20u);

    // A freshly initialised descriptor has no owner, group or DACL, and AccessCheck refuses it
    // with ERROR_INVALID_SECURITY_DESCR.
    SECURITY_DESCRIPTOR ownerless;
    InitializeSecurityDescriptor(&ownerless, SECURITY_DESCRIPTOR_REVISION);
    EXPECT_FALSE(AccessCheck(&ownerless, token_, 1, &mapping, &privileges, &privilegesLength, &granted, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
}

TEST(SecurityTest, AclHoldsTheAceBytesAndRefusesOneThatDoesNotFit)
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&ntAuthority, 2, 32, 544, 0, 0, 0, 0, 0, 0, &administrators));
    // 16 bytes: an 8-byte header and two 4-byte subauthorities.
    ASSERT_EQ(GetLengthSid(administrators), 16u);
    EXPECT_TRUE(IsValidSid(administrators));

    // 32 bytes is exactly the header (8), one ACE header (8) and the SID (16), leaving no room for
    // a second ACE.
    alignas(4) BYTE acl[32];
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, 3, administrators));
    const BYTE expected[32] = {
        2, 0, 32, 0, 1, 0, 0, 0,                              // ACL: revision 2, 32 bytes, one ACE
        0, 0, 24, 0, 3, 0, 0, 0,                              // allowed ACE of 24 bytes, mask 3
        1, 2, 0,  0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0,  // S-1-5-32-544
    };
    EXPECT_EQ(std::memcmp(acl, expected, sizeof acl), 0);

    // A second ACE would need 24 more bytes; it is refused, and the memcmp below shows the ACL was
    // left unchanged.
    EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, 1, administrators));
    EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
    EXPECT_EQ(std::memcmp(acl, expected, sizeof acl), 0);
    // 4 bytes is below the 8-byte ACL header, so InitializeAcl refuses.
    EXPECT_FALSE(InitializeAcl(reinterpret_cast<PACL>(acl), 4, ACL_REVISION));

    PSID same = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&ntAuthority, 2, 32, 544, 0, 0, 0, 0, 0, 0, &same));
    // Two separate allocations compare equal, so EqualSid compares contents, not pointers.
    EXPECT_TRUE(EqualSid(administrators, same));
    reinterpret_cast<BYTE*>(same)[12] = 0x21;  // S-1-5-32-545
    EXPECT_FALSE(EqualSid(administrators, same));
    // FreeSid returns null when it has freed the SID.
    EXPECT_EQ(FreeSid(same), nullptr);
    EXPECT_EQ(FreeSid(administrators), nullptr);
}

}  // namespace
}  // namespace vexl::test
