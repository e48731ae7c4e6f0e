/*
 * Implements a slice of the Win32 system API (version queries and checks, user and computer names,
 * process and thread tokens, SIDs, ACLs, absolute security descriptors and AccessCheck) over the
 * machine profile returned by machine::CurrentProfile. The version functions read the profile's OS
 * fields and its service-pack text, which ParseServicePack turns into numbers. Tokens are Token
 * objects registered with AddHandle and found again with FindHandle; their SIDs come from the
 * profile when the token is opened. The only per-thread state is the impersonation level:
 * ImpersonateSelf sets it, RevertToSelf clears it, and OpenThreadToken requires it. SIDs, ACLs and
 * descriptors live in caller memory and are read and written through memcpy copies, and
 * AccessCheck validates a descriptor before walking its DACL against the token's SIDs.
 */
#include "platform/system.h"

#include "kernel/handles.h"
#include "kernel/profile.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/machine.h"
#include "platform/security.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vexl::platform {
namespace {

// Sets the thread's last error and returns FALSE, so a failing path can end in a single return
// statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// ---- Version ----------------------------------------------------------------

struct ServicePack {
    // Both parts stay 0 when the text holds no digits, so an empty service-pack string gives 0.0.
    WORD major = 0;
    WORD minor = 0;
};

// "Service Pack 3" is 3.0; "Service Pack 6a" is 6.0; "Service Pack 1.2" is 1.2.
ServicePack ParseServicePack(std::u16string_view text)
{
    ServicePack pack;
    // Skips the leading words up to the first digit, so "Service Pack 3" starts reading at the 3.
    std::size_t at = 0;
    while (at < text.size() && (text[at] < u'0' || text[at] > u'9')) ++at;
    // Reads the run of digits at the cursor and leaves the cursor on the first non-digit. Each
    // step clamps to 0xFFFF, so a long digit run saturates instead of wrapping a WORD.
    const auto readNumber = [&text, &at] {
        WORD value = 0;
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
            value = static_cast<WORD>(std::min(value * 10 + (text[at] - u'0'), 0xFFFF));
        return value;
    };
    pack.major = readNumber();
    // A minor part is read only when a dot is followed by at least one more character; "6a" stops
    // at the letter and keeps minor 0.
    if (at + 1 < text.size() && text[at] == u'.') {
        ++at;
        pack.minor = readNumber();
    }
    return pack;
}

// On the Windows 9x platform the high word of the build number holds the
// major and minor version.
DWORD BuildNumberOf(const machine::Profile& profile)
{
    // On other platforms the build is reported unchanged.
    if (profile.platformId != VER_PLATFORM_WIN32_WINDOWS) return profile.osBuild;
    // Example: major 4, minor 10 and build 2222 give 0x040A08AE, with the major in bits 24 to 31,
    // the minor in bits 16 to 23 and the build in the low word.
    return (profile.osBuild & 0xFFFF) | ((profile.osMajor & 0xFF) << 24) | ((profile.osMinor & 0xFF) << 16);
}

// Each single-bit type owns three bits of the condition mask, at three times its bit index:
// VER_MINORVERSION (bit 0) sits at shift 0, VER_MAJORVERSION (bit 1) at shift 3 and
// VER_PRODUCT_TYPE (bit 7) at shift 21.
unsigned ConditionShift(DWORD typeBit)
{
    return 3 * static_cast<unsigned>(std::countr_zero(typeBit));
}

// Extracts the three-bit condition stored for typeBit; 0 means no condition was set for that type.
BYTE ConditionOf(DWORDLONG conditionMask, DWORD typeBit)
{
    return static_cast<BYTE>((conditionMask >> ConditionShift(typeBit)) & 7);
}

// Only VER_EQUAL through VER_LESS_EQUAL are ordering conditions. VER_AND and VER_OR serve the
// suite mask, and 0 means unset.
bool IsComparison(BYTE condition)
{
    return condition >= VER_EQUAL && condition <= VER_LESS_EQUAL;
}

// Callers pass only conditions that IsComparison accepts, so the default branch handles
// VER_LESS_EQUAL.
bool Compare(BYTE condition, DWORD actual, DWORD wanted)
{
    switch (condition) {
    case VER_EQUAL:
        return actual == wanted;
    case VER_GREATER:
        return actual > wanted;
    case VER_GREATER_EQUAL:
        return actual >= wanted;
    case VER_LESS:
        return actual < wanted;
    default:
        return actual <= wanted;
    }
}

// One compared quantity: the type bit that selects its condition, the profile's value and the
// caller's wanted value.
struct VersionField {
    DWORD type;
    DWORD actual;
    DWORD wanted;
};

// When VerifyVersion combines verdicts, BadArguments outranks Mismatch, and Mismatch outranks
// Match.
enum class Verdict { Match, Mismatch, BadArguments };

// Major, minor, service-pack major and minor form one version number: the
// first field that differs (or the last one asked) decides, with its condition.
Verdict CompareVersion(const std::vector<VersionField>& fields, DWORDLONG conditionMask)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const BYTE condition = ConditionOf(conditionMask, fields[i].type);
        // The condition is checked before the field can decide. An unset condition on an equal
        // leading field therefore still yields BadArguments, while fields after the deciding one
        // are never checked.
        if (!IsComparison(condition)) return Verdict::BadArguments;
        // Example with VER_GREATER_EQUAL: a profile of 5.1 against a wanted 5.0 has equal majors,
        // so the minor decides, and 1 >= 0 gives Match. An empty list falls through to Match.
        if (i + 1 == fields.size() || fields[i].actual != fields[i].wanted)
            return Compare(condition, fields[i].actual, fields[i].wanted) ? Verdict::Match : Verdict::Mismatch;
    }
    return Verdict::Match;
}

// Compares a single field on its own, outside the combined version number.
Verdict CompareField(const VersionField& field, DWORDLONG conditionMask)
{
    const BYTE condition = ConditionOf(conditionMask, field.type);
    if (!IsComparison(condition)) return Verdict::BadArguments;
    return Compare(condition, field.actual, field.wanted) ? Verdict::Match : Verdict::Mismatch;
}

// The suite mask accepts VER_AND (every wanted bit present) or VER_OR (at least one present); any
// other condition, including an ordering one, is BadArguments. With a wanted mask of 0, VER_AND
// always matches and VER_OR never does.
Verdict CompareSuite(WORD actual, WORD wanted, DWORDLONG conditionMask)
{
    switch (ConditionOf(conditionMask, VER_SUITENAME)) {
    case VER_AND:
        return (actual & wanted) == wanted ? Verdict::Match : Verdict::Mismatch;
    case VER_OR:
        return (actual & wanted) != 0 ? Verdict::Match : Verdict::Mismatch;
    default:
        return Verdict::BadArguments;
    }
}

Verdict VerifyVersion(const OSVERSIONINFOEXW& wanted, DWORD typeMask, DWORDLONG conditionMask)
{
    // Holding the shared_ptr keeps the profile alive while the reference below is in use.
    const std::shared_ptr<const machine::Profile> current = machine::CurrentProfile();
    const machine::Profile& profile = *current;
    const ServicePack pack = ParseServicePack(profile.servicePack);

    // Only the fields named in typeMask take part, in the order major, minor, service-pack major,
    // service-pack minor, so a skipped field passes the decision to the next one.
    std::vector<VersionField> version;
    for (const VersionField& field : {VersionField{VER_MAJORVERSION, profile.osMajor, wanted.dwMajorVersion},
                                      VersionField{VER_MINORVERSION, profile.osMinor, wanted.dwMinorVersion},
                                      VersionField{VER_SERVICEPACKMAJOR, pack.major, wanted.wServicePackMajor},
                                      VersionField{VER_SERVICEPACKMINOR, pack.minor, wanted.wServicePackMinor}}) {
        if (typeMask & field.type) version.push_back(field);
    }
    // The combined version always contributes one verdict, which is Match when no version field
    // was asked for.
    std::vector<Verdict> verdicts{CompareVersion(version, conditionMask)};
    // Build number, platform id and product type are compared one by one, each with its own
    // condition.
    for (const VersionField& field : {VersionField{VER_BUILDNUMBER, profile.osBuild, wanted.dwBuildNumber},
                                      VersionField{VER_PLATFORMID, profile.platformId, wanted.dwPlatformId},
                                      VersionField{VER_PRODUCT_TYPE, profile.productType, wanted.wProductType}}) {
        if (typeMask & field.type) verdicts.push_back(CompareField(field, conditionMask));
    }
    if (typeMask & VER_SUITENAME) verdicts.push_back(CompareSuite(profile.suiteMask, wanted.wSuiteMask, conditionMask));

    // Every verdict is gathered before deciding, so a bad condition anywhere wins over a mismatch
    // elsewhere.
    if (std::ranges::count(verdicts, Verdict::BadArguments)) return Verdict::BadArguments;
    return std::ranges::count(verdicts, Verdict::Mismatch) ? Verdict::Mismatch : Verdict::Match;
}

// ---- Names ------------------------------------------------------------------

// Copies a name and its terminator when *size has room for them.
bool CopyName(const std::u16string& name, LPWSTR buffer, DWORD size)
{
    // size counts characters including the terminator, so "bob" needs a size of at least 4. A null
    // buffer always fails.
    if (!buffer || size <= name.size()) return false;
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    return true;
}

// ---- SIDs -------------------------------------------------------------------

constexpr std::size_t kSidHeaderSize = 8;

// A SID holds a revision byte, a count byte and a six-byte authority, then four bytes per
// sub-authority; two sub-authorities give 16 bytes.
std::size_t SidLength(BYTE subAuthorityCount)
{
    return kSidHeaderSize + 4u * subAuthorityCount;
}

// Checks only the revision byte and the sub-authority count, not the length of the memory behind
// the pointer.
bool IsValidSidBytes(const BYTE* sid)
{
    return sid && sid[0] == SID_REVISION && sid[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Builds a SID in the same byte layout that AllocateAndInitializeSid writes, so Token::Has can
// compare the two byte for byte.
std::vector<BYTE> MakeSid(const SID_IDENTIFIER_AUTHORITY& authority, std::initializer_list<DWORD> subAuthorities)
{
    std::vector<BYTE> sid(SidLength(static_cast<BYTE>(subAuthorities.size())));
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(subAuthorities.size());
    std::memcpy(&sid[2], authority.Value, sizeof authority.Value);
    std::size_t at = kSidHeaderSize;
    for (DWORD subAuthority : subAuthorities) {
        std::memcpy(&sid[at], &subAuthority, sizeof subAuthority);
        at += sizeof subAuthority;
    }
    return sid;
}

// ---- Tokens -----------------------------------------------------------------

struct Token : KernelObject {
    // Set for tokens from OpenThreadToken; AccessCheck refuses tokens without it.
    bool impersonation = false;
    // The access asked for at open time; AccessCheck requires TOKEN_QUERY in it.
    ACCESS_MASK access = 0;
    // The SIDs the token matches in a DACL, taken from the profile when the token is opened; later
    // profile changes do not reach a token that is already open.
    std::vector<std::vector<BYTE>> sids;

    // Matches only a SID of exactly this length with identical bytes.
    bool Has(const BYTE* sid, std::size_t length) const
    {
        return std::ranges::any_of(sids, [&](const std::vector<BYTE>& own) {
            return own.size() == length && std::memcmp(own.data(), sid, length) == 0;
        });
    }
};

// The SIDs of the profile's user.
std::vector<std::vector<BYTE>> UserSids()
{
    // Every user gets the world SID and the builtin Users alias. The builtin Administrators alias
    // is added only when the profile marks the user as an administrator.
    std::vector<std::vector<BYTE>> sids{
        MakeSid(SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}),
        MakeSid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}),
    };
    if (machine::CurrentProfile()->administrator)
        sids.push_back(MakeSid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
    return sids;
}

// Never fails: the token is registered in the handle table, and the new handle is written through
// token, which every caller has already checked for null.
BOOL OpenToken(bool impersonation, DWORD desiredAccess, HANDLE* token)
{
    auto object = std::make_shared<Token>();
    object->impersonation = impersonation;
    object->access = desiredAccess;
    object->sids = UserSids();
    *token = AddHandle(std::move(object));
    return TRUE;
}

// Per-thread impersonation level. It is empty while the thread is not impersonating;
// ImpersonateSelf sets it and RevertToSelf clears it.
thread_local std::optional<SECURITY_IMPERSONATION_LEVEL> t_impersonation;

// ---- ACLs -------------------------------------------------------------------

ACL LoadAcl(const void* acl)
{
    // ACL and ACE headers are copied out with memcpy, so caller buffers need no particular
    // alignment.
    ACL header;
    std::memcpy(&header, acl, sizeof header);
    return header;
}

ACE_HEADER LoadAceHeader(const BYTE* at)
{
    ACE_HEADER header;
    std::memcpy(&header, at, sizeof header);
    return header;
}

// The offset after the last ACE, when the header and every ACE size stay
// inside the ACL's size.
std::optional<std::size_t> AceEnd(const void* acl)
{
    // A null pointer, a revision outside ACL_REVISION..ACL_REVISION_DS, or a size smaller than the
    // header makes the ACL invalid.
    if (!acl) return std::nullopt;
    const ACL header = LoadAcl(acl);
    if (header.AclRevision < ACL_REVISION || header.AclRevision > ACL_REVISION_DS || header.AclSize < sizeof(ACL))
        return std::nullopt;
    const auto* bytes = static_cast<const BYTE*>(acl);
    // With no ACEs, the end lies right after the ACL header.
    std::size_t at = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i) {
        // Each ACE header must fit before its size is read, and each ACE must be at least a header
        // long, so the walk always advances and stays inside AclSize.
        if (at + sizeof(ACE_HEADER) > header.AclSize) return std::nullopt;
        const ACE_HEADER ace = LoadAceHeader(bytes + at);
        if (ace.AceSize < sizeof(ACE_HEADER) || at + ace.AceSize > header.AclSize) return std::nullopt;
        at += ace.AceSize;
    }
    // This offset is where AddAccessAllowedAceEx writes the next ACE.
    return at;
}

GENERIC_MAPPING LoadMapping(const GENERIC_MAPPING* mapping)
{
    GENERIC_MAPPING copy;
    std::memcpy(&copy, mapping, sizeof copy);
    return copy;
}

// Each generic bit present in mask is removed and replaced by the rights the mapping gives it,
// while specific and standard bits pass through. Example: GENERIC_READ | DELETE, with GenericRead
// set to R, yields R | DELETE.
ACCESS_MASK MapGeneric(ACCESS_MASK mask, const GENERIC_MAPPING& mapping)
{
    struct Right {
        ACCESS_MASK generic;
        ACCESS_MASK GENERIC_MAPPING::*mapped;
    };
    static constexpr Right kRights[] = {
        {GENERIC_READ, &GENERIC_MAPPING::GenericRead},
        {GENERIC_WRITE, &GENERIC_MAPPING::GenericWrite},
        {GENERIC_EXECUTE, &GENERIC_MAPPING::GenericExecute},
        {GENERIC_ALL, &GENERIC_MAPPING::GenericAll},
    };
    ACCESS_MASK mapped = mask;
    for (const Right& right : kRights) {
        // The original mask is tested, so rights brought in by one mapping are never mapped a
        // second time.
        if (mask & right.generic) mapped = (mapped & ~right.generic) | mapping.*right.mapped;
    }
    return mapped;
}

// The rights a DACL gives the token, ACE by ACE in order: an allowed ACE
// adds its rights unless an earlier denied ACE took them away.
ACCESS_MASK AllowedRights(const void* dacl, const Token& token, const GENERIC_MAPPING& mapping)
{
    // Callers have validated the DACL through IsValidDescriptorRecord, which walks it with AceEnd,
    // so each ACE lies inside the ACL.
    const ACL header = LoadAcl(dacl);
    const auto* bytes = static_cast<const BYTE*>(dacl);
    ACCESS_MASK allowed = 0;
    ACCESS_MASK denied = 0;
    std::size_t next = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i) {
        const std::size_t at = next;
        const ACE_HEADER ace = LoadAceHeader(bytes + at);
        // next is computed before any skip, so an ignored ACE is still stepped over.
        next = at + ace.AceSize;
        const bool known = ace.AceType == ACCESS_ALLOWED_ACE_TYPE || ace.AceType == ACCESS_DENIED_ACE_TYPE;
        constexpr std::size_t kSidOffset = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
        // Only allowed and denied ACEs count. Inherit-only ACEs are skipped, and so is an ACE too
        // short to hold a SID header.
        if (!known || (ace.AceFlags & INHERIT_ONLY_ACE) || ace.AceSize < kSidOffset + kSidHeaderSize) continue;
        const BYTE* sid = bytes + at + kSidOffset;
        const std::size_t sidLength = SidLength(sid[1]);
        // The SID must fit inside the ACE and match one of the token's SIDs; any other ACE is
        // skipped.
        if (!IsValidSidBytes(sid) || kSidOffset + sidLength > ace.AceSize || !token.Has(sid, sidLength)) continue;

        ACCESS_MASK mask;
        std::memcpy(&mask, bytes + at + sizeof(ACE_HEADER), sizeof mask);
        // Generic bits in an ACE are mapped the same way as the desired access, so the two compare
        // bit for bit.
        mask = MapGeneric(mask, mapping);
        // Example: a denied WRITE followed by an allowed READ|WRITE leaves READ. An allowed
        // READ|WRITE followed by a denied WRITE keeps both, since a right already allowed is not
        // withdrawn.
        if (ace.AceType == ACCESS_ALLOWED_ACE_TYPE) {
            allowed |= mask & ~denied;
        } else {
            denied |= mask & ~allowed;
        }
    }
    return allowed;
}

// ---- Security descriptors -----------------------------------------------------

SECURITY_DESCRIPTOR LoadDescriptor(const void* descriptor)
{
    // Descriptors are handled as whole SECURITY_DESCRIPTOR copies, read and written back with
    // memcpy.
    SECURITY_DESCRIPTOR record;
    std::memcpy(&record, descriptor, sizeof record);
    return record;
}

void StoreDescriptor(void* descriptor, const SECURITY_DESCRIPTOR& record)
{
    std::memcpy(descriptor, &record, sizeof record);
}

bool IsValidDescriptorRecord(const SECURITY_DESCRIPTOR& record)
{
    // Only absolute descriptors of revision 1 are accepted. Owner and group may be absent, but
    // each must pass the SID byte check when present.
    if (record.Revision != SECURITY_DESCRIPTOR_REVISION || (record.Control & SE_SELF_RELATIVE)) return false;
    if (record.Owner && !IsValidSidBytes(static_cast<const BYTE*>(record.Owner))) return false;
    if (record.Group && !IsValidSidBytes(static_cast<const BYTE*>(record.Group))) return false;
    // The DACL is walked only when SE_DACL_PRESENT is set and the pointer is non-null; an absent
    // or null DACL counts as valid.
    return !(record.Control & SE_DACL_PRESENT) || !record.Dacl || AceEnd(record.Dacl);
}

// Changes an absolute descriptor of revision 1.
template <typename Change> BOOL ChangeDescriptor(PSECURITY_DESCRIPTOR descriptor, Change change)
{
    // A null, wrong-revision or self-relative descriptor fails with its own error before change
    // runs, and the descriptor is written back only after change has run.
    if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
    SECURITY_DESCRIPTOR record = LoadDescriptor(descriptor);
    if (record.Revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
    if (record.Control & SE_SELF_RELATIVE) return Fail(ERROR_INVALID_SECURITY_DESCR);
    change(record);
    StoreDescriptor(descriptor, record);
    return TRUE;
}

void SetControl(SECURITY_DESCRIPTOR& record, SECURITY_DESCRIPTOR_CONTROL bit, bool on)
{
    // Sets or clears one control bit and leaves the others as they were.
    record.Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(on ? record.Control | bit : record.Control & ~bit);
}

}  // namespace
}  // namespace vexl::platform

using namespace vexl::platform;
namespace machine = vexl::machine;

BOOL GetVersionExW(LPOSVERSIONINFOW versionInfo)
{
    if (!versionInfo) return Fail(ERROR_INVALID_PARAMETER);
    const DWORD size = versionInfo->dwOSVersionInfoSize;
    // The caller must set dwOSVersionInfoSize to one of the two structure sizes, and that size
    // also decides whether the extended fields are written.
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) return Fail(ERROR_INVALID_PARAMETER);

    const std::shared_ptr<const machine::Profile> current = machine::CurrentProfile();
    const machine::Profile& profile = *current;
    versionInfo->dwMajorVersion = profile.osMajor;
    versionInfo->dwMinorVersion = profile.osMinor;
    // On Windows 9x the build number carries the packed version (see BuildNumberOf).
    versionInfo->dwBuildNumber = BuildNumberOf(profile);
    versionInfo->dwPlatformId = profile.platformId;
    // The whole field is zero-filled first. Copying at most one character less than its length
    // then keeps a terminator even when the service-pack text is longer.
    std::fill(std::begin(versionInfo->szCSDVersion), std::end(versionInfo->szCSDVersion), u'\0');
    profile.servicePack.copy(versionInfo->szCSDVersion, std::size(versionInfo->szCSDVersion) - 1);

    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* extended = reinterpret_cast<LPOSVERSIONINFOEXW>(versionInfo);
        // The service-pack numbers come from parsing the same text; "Service Pack 2" gives 2 and
        // 0.
        const ServicePack pack = ParseServicePack(profile.servicePack);
        extended->wServicePackMajor = pack.major;
        extended->wServicePackMinor = pack.minor;
        extended->wSuiteMask = profile.suiteMask;
        extended->wProductType = profile.productType;
        extended->wReserved = 0;
    }
    return TRUE;
}

// Stores condition in the three-bit slot of each type bit set in typeMask, replacing any earlier
// condition there. Only the low three bits of condition are used, and a condition of 0 leaves the
// mask unchanged. Example: VER_MAJORVERSION with VER_GREATER_EQUAL (3) sets bits 3 to 5, giving
// 0x18 from an empty mask.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition)
{
    condition &= 7;
    if (condition == 0) return conditionMask;
    // Type bits outside VER_MINORVERSION..VER_PRODUCT_TYPE are ignored.
    for (DWORD type = VER_MINORVERSION; type <= VER_PRODUCT_TYPE; type <<= 1) {
        if (!(typeMask & type)) continue;
        const unsigned shift = ConditionShift(type);
        conditionMask = (conditionMask & ~(ULONGLONG{7} << shift)) | (ULONGLONG{condition} << shift);
    }
    return conditionMask;
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW versionInfo, DWORD typeMask, DWORDLONG conditionMask)
{
    // A zero type mask or a zero condition mask cannot express a check.
    if (!versionInfo || typeMask == 0 || conditionMask == 0) return Fail(ERROR_BAD_ARGUMENTS);
    switch (VerifyVersion(*versionInfo, typeMask, conditionMask)) {
    case Verdict::Match:
        return TRUE;
    case Verdict::Mismatch:
        // Any failed comparison reports ERROR_OLD_WIN_VERSION, including a VER_LESS check that
        // fails because the machine is newer.
        return Fail(ERROR_OLD_WIN_VERSION);
    default:
        return Fail(ERROR_BAD_ARGUMENTS);
    }
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string name = machine::CurrentProfile()->userName;
    // *size is set to the length plus terminator whether or not the copy succeeds, so a failing
    // call tells the caller what size to retry with.
    const auto needed = static_cast<DWORD>(name.size() + 1);
    const bool copied = CopyName(name, buffer, *size);
    *size = needed;
    return copied ? TRUE : Fail(ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string name = machine::CurrentProfile()->computerName;
    // Unlike GetUserNameW, the reported size includes the terminator only on failure; on success
    // it is the name's length alone.
    if (!CopyName(name, buffer, *size)) {
        *size = static_cast<DWORD>(name.size() + 1);
        return Fail(ERROR_BUFFER_OVERFLOW);
    }
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level)
{
    // The level is only range-checked and stored for this thread; no token is built until
    // OpenThreadToken.
    if (level < SecurityAnonymous || level > SecurityDelegation) return Fail(ERROR_INVALID_PARAMETER);
    t_impersonation = level;
    return TRUE;
}

BOOL RevertToSelf()
{
    t_impersonation.reset();
    return TRUE;
}

BOOL OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL openAsSelf, HANDLE* token)
{
    (void)openAsSelf;
    if (!token) return Fail(ERROR_INVALID_PARAMETER);
    *token = nullptr;
    // Only the current thread's pseudo-handle is accepted, and openAsSelf has no effect.
    if (thread != GetCurrentThread()) return Fail(ERROR_INVALID_HANDLE);
    // A thread that never called ImpersonateSelf, or has reverted since, has no thread token.
    if (!t_impersonation) return Fail(ERROR_NO_TOKEN);
    if (*t_impersonation == SecurityAnonymous) return Fail(ERROR_CANT_OPEN_ANONYMOUS);
    // The impersonation flag is what lets this token pass AccessCheck.
    return OpenToken(true, desiredAccess, token);
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token)
{
    if (!token) return Fail(ERROR_INVALID_PARAMETER);
    *token = nullptr;
    // Only the current process's pseudo-handle is accepted. The primary token returned here cannot
    // be used with AccessCheck.
    if (process != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE);
    return OpenToken(false, desiredAccess, token);
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD subAuthority0,
                              DWORD subAuthority1, DWORD subAuthority2, DWORD subAuthority3, DWORD subAuthority4,
                              DWORD subAuthority5, DWORD subAuthority6, DWORD subAuthority7, PSID* sid)
{
    if (!sid) return Fail(ERROR_INVALID_PARAMETER);
    *sid = nullptr;
    // At most eight sub-authorities fit the eight parameters, and values past subAuthorityCount
    // are ignored.
    if (!authority || subAuthorityCount > 8) return Fail(ERROR_INVALID_PARAMETER);
    const DWORD subAuthorities[8] = {subAuthority0, subAuthority1, subAuthority2, subAuthority3,
                                     subAuthority4, subAuthority5, subAuthority6, subAuthority7};
    // calloc zeroes the block; the block must be released with FreeSid, which calls free.
    auto* bytes = static_cast<BYTE*>(std::calloc(1, SidLength(subAuthorityCount)));
    if (!bytes) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    bytes[0] = SID_REVISION;
    bytes[1] = subAuthorityCount;
    std::memcpy(bytes + 2, authority->Value, sizeof authority->Value);
    std::memcpy(bytes + kSidHeaderSize, subAuthorities, 4u * subAuthorityCount);
    *sid = bytes;
    return TRUE;
}

// Always returns null, and a null sid is accepted because free ignores it.
PVOID FreeSid(PSID sid)
{
    std::free(sid);
    return nullptr;
}

DWORD GetLengthSid(PSID sid)
{
    // The length comes only from the count byte; a null SID gives 0.
    return sid ? static_cast<DWORD>(SidLength(static_cast<const BYTE*>(sid)[1])) : 0;
}

BOOL IsValidSid(PSID sid)
{
    return IsValidSidBytes(static_cast<const BYTE*>(sid)) ? TRUE : Fail(ERROR_INVALID_SID);
}

BOOL EqualSid(PSID sid1, PSID sid2)
{
    const auto* a = static_cast<const BYTE*>(sid1);
    const auto* b = static_cast<const BYTE*>(sid2);
    if (!IsValidSidBytes(a) || !IsValidSidBytes(b)) return Fail(ERROR_INVALID_SID);
    // Both SIDs passed the check, so the error is reset to ERROR_SUCCESS. A FALSE result with
    // success therefore means "not equal" rather than "invalid".
    SetLastError(ERROR_SUCCESS);
    // Equal counts mean equal lengths, so comparing SidLength(a[1]) bytes covers both SIDs whole.
    return a[1] == b[1] && std::memcmp(a, b, SidLength(a[1])) == 0;
}

BOOL InitializeAcl(PACL acl, DWORD aclLength, DWORD aclRevision)
{
    // The length must fit the ACL's WORD size field.
    if (!acl || aclRevision < ACL_REVISION || aclRevision > ACL_REVISION_DS || aclLength > 0xFFFF)
        return Fail(ERROR_INVALID_PARAMETER);
    if (aclLength < sizeof(ACL)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // The fields, in order, are revision, padding, size, zero ACEs and padding. Only the header is
    // written; the rest of the buffer is left as it is.
    const ACL header{static_cast<BYTE>(aclRevision), 0, static_cast<WORD>(aclLength), 0, 0};
    std::memcpy(acl, &header, sizeof header);
    return TRUE;
}

BOOL IsValidAcl(PACL acl)
{
    // The ACL is valid when AceEnd can walk every ACE inside AclSize.
    return AceEnd(acl) ? TRUE : Fail(ERROR_INVALID_ACL);
}

BOOL AddAccessAllowedAce(PACL acl, DWORD aceRevision, DWORD accessMask, PSID sid)
{
    // The plain form, with no ACE flags.
    return AddAccessAllowedAceEx(acl, aceRevision, 0, accessMask, sid);
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD aceRevision, DWORD aceFlags, DWORD accessMask, PSID sid)
{
    (void)aceRevision;
    // aceRevision is not checked, and flags outside the low five bits are refused.
    if (aceFlags & ~DWORD{0x1F}) return Fail(ERROR_INVALID_FLAGS);
    const std::optional<std::size_t> end = AceEnd(acl);
    if (!end) return Fail(ERROR_INVALID_ACL);
    const auto* sidBytes = static_cast<const BYTE*>(sid);
    if (!IsValidSidBytes(sidBytes)) return Fail(ERROR_INVALID_SID);

    ACL header = LoadAcl(acl);
    const std::size_t sidLength = SidLength(sidBytes[1]);
    // An ACE holds its header, the access mask and then the SID, so a SID with two sub-authorities
    // makes a 24-byte ACE.
    const std::size_t aceSize = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidLength;
    // The new ACE must end within AclSize, and the ACE count must not wrap past 0xFFFF.
    if (*end + aceSize > header.AclSize || header.AceCount == 0xFFFF) return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);

    // The ACE is appended after the last existing one, so ACE order is insertion order, which is
    // the order AllowedRights evaluates.
    auto* at = reinterpret_cast<BYTE*>(acl) + *end;
    const ACE_HEADER ace{ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(aceFlags), static_cast<WORD>(aceSize)};
    std::memcpy(at, &ace, sizeof ace);
    std::memcpy(at + sizeof ace, &accessMask, sizeof accessMask);
    std::memcpy(at + sizeof ace + sizeof accessMask, sidBytes, sidLength);
    // The header is written back last, after the ACE bytes are in place.
    ++header.AceCount;
    std::memcpy(acl, &header, sizeof header);
    return TRUE;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision)
{
    if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
    if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
    // Starts from an all-zero record: no owner, group or DACL, and no control bits.
    SECURITY_DESCRIPTOR record{};
    record.Revision = SECURITY_DESCRIPTOR_REVISION;
    StoreDescriptor(descriptor, record);
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL daclPresent, PACL dacl, BOOL daclDefaulted)
{
    return ChangeDescriptor(descriptor, [&](SECURITY_DESCRIPTOR& record) {
        // Clearing SE_DACL_PRESENT also drops the pointer and SE_DACL_DEFAULTED, so a DACL that is
        // not present is never consulted.
        record.Dacl = daclPresent ? dacl : nullptr;
        SetControl(record, SE_DACL_PRESENT, daclPresent);
        SetControl(record, SE_DACL_DEFAULTED, daclPresent && daclDefaulted);
    });
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL ownerDefaulted)
{
    return ChangeDescriptor(descriptor, [&](SECURITY_DESCRIPTOR& record) {
        // Only the pointer is stored, so the SID memory must stay valid for as long as the
        // descriptor is used.
        record.Owner = owner;
        SetControl(record, SE_OWNER_DEFAULTED, ownerDefaulted);
    });
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL groupDefaulted)
{
    return ChangeDescriptor(descriptor, [&](SECURITY_DESCRIPTOR& record) {
        record.Group = group;
        SetControl(record, SE_GROUP_DEFAULTED, groupDefaulted);
    });
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    // A null descriptor and any failed record check report the same error.
    if (!descriptor || !IsValidDescriptorRecord(LoadDescriptor(descriptor))) return Fail(ERROR_INVALID_SECURITY_DESCR);
    return TRUE;
}

void MapGenericMask(DWORD* accessMask, GENERIC_MAPPING* genericMapping)
{
    // Does nothing when either pointer is null.
    if (accessMask && genericMapping) *accessMask = MapGeneric(*accessMask, LoadMapping(genericMapping));
}

BOOL AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE clientToken, DWORD desiredAccess,
                 GENERIC_MAPPING* genericMapping, PPRIVILEGE_SET privilegeSet, DWORD* privilegeSetLength,
                 DWORD* grantedAccess, BOOL* accessStatus)
{
    // Parameters are checked first, then the token, then the descriptor, then the privilege
    // buffer; the first failure decides the error.
    if (!descriptor || !genericMapping || !privilegeSetLength || !grantedAccess || !accessStatus)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<Token> token = FindHandle<Token>(clientToken);
    if (!token) return Fail(ERROR_INVALID_HANDLE);
    // Only tokens from OpenThreadToken pass this check; process tokens fail here.
    if (!token->impersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
    if (!(token->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
    const SECURITY_DESCRIPTOR record = LoadDescriptor(descriptor);
    // On top of IsValidDescriptorRecord, AccessCheck requires both an owner and a group.
    if (!IsValidDescriptorRecord(record) || !record.Owner || !record.Group) return Fail(ERROR_INVALID_SECURITY_DESCR);
    // A privilege buffer that is too short gets the needed size written back through
    // privilegeSetLength.
    if (*privilegeSetLength < sizeof(PRIVILEGE_SET)) {
        *privilegeSetLength = sizeof(PRIVILEGE_SET);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (!privilegeSet) return Fail(ERROR_INVALID_PARAMETER);
    const PRIVILEGE_SET noPrivileges{};
    // Writes an empty privilege set, since privileges never take part in granting access here.
    std::memcpy(privilegeSet, &noPrivileges, sizeof noPrivileges);

    const GENERIC_MAPPING mapping = LoadMapping(genericMapping);
    // MAXIMUM_ALLOWED asks for whatever the DACL allows. It is removed before mapping, so it is
    // never compared as a right.
    const bool maximum = desiredAccess & MAXIMUM_ALLOWED;
    const ACCESS_MASK wanted = MapGeneric(desiredAccess & ~MAXIMUM_ALLOWED, mapping);
    // An absent or null DACL grants the rights asked for plus everything GENERIC_ALL maps to. A
    // DACL that is present but has no ACEs yields no rights at all.
    const bool unrestricted = !(record.Control & SE_DACL_PRESENT) || !record.Dacl;
    const ACCESS_MASK allowed =
        unrestricted ? wanted | MapGeneric(GENERIC_ALL, mapping) : AllowedRights(record.Dacl, *token, mapping);
    // With MAXIMUM_ALLOWED the granted mask is every allowed right; otherwise it is exactly the
    // rights asked for.
    const ACCESS_MASK granted = maximum ? allowed : wanted;
    // Nothing asked is nothing granted.
    const bool ok = (wanted & ~allowed) == 0 && granted != 0;
    *grantedAccess = ok ? granted : 0;
    *accessStatus = ok ? TRUE : FALSE;
    // A denial is reported through *accessStatus and the last error while the call itself returns
    // TRUE. Example: a DACL that allows READ and a request for READ|WRITE leave WRITE missing, so
    // granted access is 0 and the status is FALSE.
    if (!ok) SetLastError(ERROR_ACCESS_DENIED);
    return TRUE;
}
