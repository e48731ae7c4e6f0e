// Set and verify handlers of the statuses about the job and its owner: the
// user identifier, the preset in use, the authentication user and level,
// and the chapters.
#include "api/status_writes.h"

#include "api/job_control.h"
#include "api/validators.h"
#include "api/versions.h"
#include "common/core/devmode_public.h"
#include "common/core/item_queries.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "platform/text.h"

#include <array>

namespace vexl::api {

namespace {

// Job-control mask bits of the items these statuses write.
inline constexpr std::uint32_t kJobControlUserId = 0x8;
// Each bit names one item to StoreJobControlValue; the set handlers below pass the bit of each
// item they have just written, one call per bit.
inline constexpr std::uint32_t kJobControlAuthUserName = 0x800;
inline constexpr std::uint32_t kJobControlAuthPassword = 0x1000;
inline constexpr std::uint32_t kJobControlAuthNetworkKey = 0x2000;

}  // namespace

// ---- 26: user identifier -------------------------------------------------------------------------

int SetUserId(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // The user text is read as 9 bytes at offset 12 of the copied input. A field with no
    // terminator inside those bytes is refused before any item changes.
    const StatusInput in = CopyStatusInput(id, input);
    const StatusText user = in.Text(12, 9);
    if (!user.terminated) return -1;
    // An empty user skips the character test, so empty text goes on to the method test below
    // instead of failing here.
    if (!user.text.empty() && !IsAsciiAlphanumeric(user.text.c_str())) return -1;
    // rdmPrnMethod is read only to decide whether an empty user may pass. With method 1 or 2 it is
    // refused; with any other method the empty text clears the user identifier.
    const std::uint32_t method = GetItemValue(instance, rdmPrnMethod);
    if (user.text.empty() && (method == 1 || method == 2)) return -1;  // these methods need a user
    // The job-control bit is stored only after the text item took the value. A failed write
    // returns -1 and no bit is stored.
    if (!SetTextItem(instance, rdmUserID, user.text)) return -1;
    StoreJobControlValue(instance, kJobControlUserId);
    return 1;
}

// ---- 56: preset by number -------------------------------------------------------------------------

namespace {

// Byte offset of the one-based preset number in the status input; the setter and the verifier read
// it at the same place.
inline constexpr std::size_t kPresetNumberOffset = 816;

}  // namespace

int SetPresetNumber(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // Versions below 2, and any version PassesMinimumApi rejects, are refused before the input is
    // copied or read.
    const std::uint32_t version = GetWrittenVersion(id, input);
    if (version < 2 || !PassesMinimumApi(id, version)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t number = in.U32(kPresetNumberOffset);
    // A count below 1 refuses every number, so nothing can be set when there are no presets. The
    // count test comes first, so the cast to unsigned only ever sees a positive count.
    const int count = GetPresetCount(instance);
    if (number < 1 || count < 1 || number > static_cast<std::uint32_t>(count)) return -1;
    // The number is one-based and the slot zero-based. For example, number 3 with a count of 5
    // passes the test and becomes slot 2, and both the item and LoadPresetSlot receive that slot.
    const int slot = static_cast<int>(number - 1);
    SetItemValue(instance, rdmPresetNo, static_cast<std::uint32_t>(slot));
    // The slot is loaded after rdmPresetNo takes it, and StoreIniItems runs last, so it stores the
    // items as they stand after the load.
    LoadPresetSlot(instance, slot);
    StoreIniItems(instance->printer, instance);
    return 1;
}

int VerifyPresetNumber(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // rdmPresetNo is a signed byte: compare its byte, so "no preset" (0xFF)
    // never matches a number.
    const std::uint32_t stored = GetItemValue(instance, rdmPresetNo) & 0xFF;
    // Stored byte 2 plus 1 equals an asked 3, giving 1. Because the sum is always at least 1, an
    // asked 0 never verifies.
    return stored != 0xFF && stored + 1 == in.U32(kPresetNumberOffset) ? 1 : -1;
}

// ---- 59 and 60: authentication ------------------------------------------------------------------

namespace {

// Byte offsets and sizes of the text fields in the user status. The user name spans 257 bytes from
// offset 8, and the password starts right after it at 265 (8 + 257).
inline constexpr std::size_t kAuthUserNameOffset = 8;
inline constexpr std::size_t kAuthUserNameSize = 257;
inline constexpr std::size_t kAuthPasswordOffset = 265;
inline constexpr std::size_t kAuthPasswordSize = 259;
// The network key belongs to the level status, a different input, so it also starts at offset 8.
// Thirty-six bytes are read, but at most 32 characters are accepted.
inline constexpr std::size_t kNetworkKeyOffset = 8;
inline constexpr std::size_t kNetworkKeySize = 36;
inline constexpr std::size_t kNetworkKeyChars = 32;
// Level 2 is the highest level the statuses take. GetAuthenticationLevel reports it when both the
// mode item and the secure mode item are on.
inline constexpr std::uint32_t kLevelNetworkKey = 2;

// Only kBadCharacter reaches RefuseWrite with an error code; RefuseText turns kRefused into a
// plain -1.
enum class TextCheck { kGood, kBadCharacter, kRefused };

// Every byte a single-byte character valid for the text kind; not empty
// (unless allowed) and at most maxLength characters.
TextCheck CheckAuthenticationText(const StatusText& field, int kind, std::int32_t maxLength, bool allowEmpty)
{
    // An unterminated field is refused before its characters are looked at.
    if (!field.terminated) return TextCheck::kRefused;
    for (char c : field.text) {
        const auto byte = static_cast<BYTE>(c);
        // The character test runs before the empty and length tests, so text that is both too long
        // and has a bad byte reports kBadCharacter. Any DBCS lead byte fails, so multi-byte
        // characters never pass.
        if (IsDBCSLeadByte(byte) || !IsValidTextChar(byte, kind)) return TextCheck::kBadCharacter;
    }
    // Empty text passes the loop with nothing to check, so allowEmpty alone decides it here.
    if (field.text.empty() && !allowEmpty) return TextCheck::kRefused;
    // A negative maxLength refuses every text. With maxLength 8, a text of 8 characters passes and
    // one of 9 is refused.
    if (maxLength < 0 || field.text.size() > static_cast<std::size_t>(maxLength)) return TextCheck::kRefused;
    return TextCheck::kGood;
}

int RefuseText(DriverContext* instance, TextCheck check)
{
    // A bad character records kApiErrorBadCharacter through RefuseWrite and returns what
    // RefuseWrite returns. Every other failure returns -1 with no error code recorded.
    return check == TextCheck::kBadCharacter ? RefuseWrite(instance, kApiErrorBadCharacter) : -1;
}

// The authentication level as the statuses exchange it.
std::uint32_t GetAuthenticationLevel(DriverContext* instance)
{
    // When the mode is 0, the level is 0 whatever the secure item holds. When the mode is on, a
    // nonzero secure item gives 2 and a zero one gives 1. SetAuthenticationLevel writes the pair
    // so that this reads back the level it was given.
    if (GetItemValue(instance, rdmPrnFuncAuthenticationMode) == 0) return 0;
    return GetItemValue(instance, rdmPrnFuncAuthenticationSecureMode) != 0 ? 2 : 1;
}

}  // namespace

int SetAuthenticationUser(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // The authentication mode capability must answer before the two length capabilities are asked.
    if (!CapabilityAnswers(instance, VEXLDRV_CAPS_AUTHENTICATION_MODE)) return -1;
    const std::int32_t userLength = AskCapability(instance, VEXLDRV_CAPS_AUTHENTICATION_USER_NAME_LENGTH);
    const std::int32_t passwordLength = AskCapability(instance, VEXLDRV_CAPS_AUTHENTICATION_PASSWORD_LENGTH);
    // A length of -1 or 0 means the handler cannot go on. Any other value is passed on as the
    // maximum; a negative one below -1 then makes CheckAuthenticationText refuse every text.
    if (userLength == -1 || userLength == 0 || passwordLength == -1 || passwordLength == 0) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const StatusText user = in.Text(kAuthUserNameOffset, kAuthUserNameSize);
    // The user name is checked with the name kind and must not be empty. The password below is
    // checked with the code kind and may be empty, except in the case caught just before it.
    const TextCheck userCheck = CheckAuthenticationText(user, kTextKindName, userLength, false);
    if (userCheck != TextCheck::kGood) return RefuseText(instance, userCheck);
    const StatusText password = in.Text(kAuthPasswordOffset, kAuthPasswordSize);
    // Under API version 12 the network-key level takes no empty password.
    const bool emptyRefused = GetApiVersionInForce() == 12 && GetAuthenticationLevel(instance) == kLevelNetworkKey;
    // Only a terminated empty password is caught here. An unterminated password goes on to
    // CheckAuthenticationText, which also refuses it, with -1.
    if (emptyRefused && password.terminated && password.text.empty()) return -1;
    const TextCheck passwordCheck = CheckAuthenticationText(password, kTextKindCode, passwordLength, true);
    if (passwordCheck != TextCheck::kGood) return RefuseText(instance, passwordCheck);
    // The || operator writes the password only if the user name write succeeded. Either failure
    // returns -1 before any job-control bit is stored.
    if (!SetTextItem(instance, wdmAuthenticationUserName, user.text) ||
        !SetTextItem(instance, wdmAuthenticationPassword, password.text))
        return -1;
    // Both bits are stored, one call each, because both items were written.
    StoreJobControlValue(instance, kJobControlAuthUserName);
    StoreJobControlValue(instance, kJobControlAuthPassword);
    return 1;
}

int SetAuthenticationLevel(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // A result of -1 or 0 refuses every level. A value below 2 refuses only the network-key level,
    // further down.
    const std::int32_t offered = AskCapability(instance, VEXLDRV_CAPS_AUTHENTICATION_LEVEL);
    if (offered == -1 || offered == 0) return -1;
    // When IsWin9x is true the administrator test is skipped. Otherwise a failed test records
    // kApiErrorNeedsAdministrator and no input is read.
    if (!IsWin9x() && !IsAdministratorOrUnchecked(instance)) return RefuseWrite(instance, kApiErrorNeedsAdministrator);
    const StatusInput in = CopyStatusInput(id, input);
    // The level is read at offset 4, and any value above 2 is refused.
    const std::uint32_t level = in.U32(4);
    if (level > kLevelNetworkKey) return -1;
    if (level == kLevelNetworkKey && offered < 2) return -1;
    // The key is read for every level, but it is checked and written only for level 2.
    const StatusText key = in.Text(kNetworkKeyOffset, kNetworkKeySize);
    if (level == kLevelNetworkKey) {
        // The 36-byte field can hold a terminated text longer than 32 characters; such a text is
        // refused with the bad-character code, the same as an unterminated one.
        if (!key.terminated || key.text.size() > kNetworkKeyChars) return RefuseWrite(instance, kApiErrorBadCharacter);
        for (char c : key.text) {
            const auto byte = static_cast<BYTE>(c);
            // Control bytes below 32, byte 127 and DBCS lead bytes are refused. Bytes of 128 and
            // above that are not lead bytes pass.
            if (IsDBCSLeadByte(byte) || byte < 32 || byte == 127) return RefuseWrite(instance, kApiErrorBadCharacter);
        }
    }
    // Both items go to printer data at once; a store that fails puts both
    // back, in the settings and in printer data.
    SettingItemDescriptor* mode = FindItem(instance, rdmPrnFuncAuthenticationMode);
    SettingItemDescriptor* secure = FindItem(instance, rdmPrnFuncAuthenticationSecureMode);
    // The old values are saved before either item changes, so the rollback below puts back exactly
    // what was there.
    const std::uint32_t oldMode = GetItemValue(instance, rdmPrnFuncAuthenticationMode);
    const std::uint32_t oldSecure = GetItemValue(instance, rdmPrnFuncAuthenticationSecureMode);
    // Level 0 writes mode 0 and secure 0, level 1 writes 1 and 0, and level 2 writes 1 and 1.
    // GetAuthenticationLevel maps each pair back to its level.
    SetItemValue(instance, rdmPrnFuncAuthenticationMode, level == kLevelNetworkKey ? 1 : level);
    SetItemValue(instance, rdmPrnFuncAuthenticationSecureMode, level == kLevelNetworkKey ? 1 : 0);
    const bool modeStored = StoreItem(instance->printer, instance, mode, nullptr) != 0;
    // The secure item is stored only if the mode store succeeded, so secureStored being false
    // covers a failure of either store.
    const bool secureStored = modeStored && StoreItem(instance->printer, instance, secure, nullptr) != 0;
    if (!secureStored) {
        SetItemValue(instance, rdmPrnFuncAuthenticationMode, oldMode);
        SetItemValue(instance, rdmPrnFuncAuthenticationSecureMode, oldSecure);
        if (modeStored) StoreItem(instance->printer, instance, mode, nullptr);
        return -1;
    }
    // The key and its job-control bit follow only once both level items are stored. Levels 0 and 1
    // leave the key item as it is.
    if (level == kLevelNetworkKey) {
        if (!SetTextItem(instance, wdmAuthenticationNetworkKey, key.text)) return -1;
        StoreJobControlValue(instance, kJobControlAuthNetworkKey);
    }
    return 1;
}

int VerifyAuthenticationLevel(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*,
                              std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Compares the level derived from the two mode items with the asked level at offset 4. The
    // network key is not compared.
    return GetAuthenticationLevel(instance) == in.U32(4) ? 1 : -1;
}

// ---- 67: chapters -----------------------------------------------------------------------------------

namespace {

// Values of the operation field at offset 8. SetChapters refuses any other value, and
// VerifyChapters fails it.
enum ChapterOperation : std::uint32_t {
    kChapterSwitch = 0,
    kChapterAdd = 1,
    kChapterDelete = 2,
    kChapterClear = 3,
};

// A tray chapter carries a tray and a print value, a range chapter carries a tray and an end page,
// and a sheet chapter carries only its start page. CheckNewChapter never accepts kind 2.
inline constexpr std::uint32_t kChapterKindTray = 0;
inline constexpr std::uint32_t kChapterKindSheet = 1;
inline constexpr std::uint32_t kChapterKindRange = 3;
// Both the start page and the end page must lie between 1 and 30000.
inline constexpr std::uint32_t kLastChapterPage = 30000;
// A print value of 2 needs duplex on, and any print value above 2 is refused.
inline constexpr std::uint32_t kChapterPrintBothSides = 2;

// The request of one chapter, as the structure carries it.
struct ChapterRequest {
    // The fields after version follow the input in 4-byte steps from offset 4, with offset 12
    // skipped. The version comes from GetWrittenVersion, not from these bytes.
    std::uint32_t version;
    std::uint32_t onOff;
    std::uint32_t operation;
    std::uint32_t index;
    std::uint32_t startPage;
    std::uint32_t kind;
    std::uint32_t tray;
    std::uint32_t print;
    std::uint32_t endPage;
};

ChapterRequest ReadChapterRequest(std::uint32_t id, const void* input)
{
    // The setter and the verifier both read through this function, so they see the same offsets.
    const StatusInput in = CopyStatusInput(id, input);
    return {GetWrittenVersion(id, input),
            in.U32(4),
            in.U32(8),
            in.U32(16),
            in.U32(20),
            in.U32(24),
            in.U32(28),
            in.U32(32),
            in.U32(36)};
}

// SetChapters reloads the list before calling this, but VerifyChapters does not, so the verifier
// sees the count as the last load or list operation left it.
std::uint32_t CountChapters(DriverContext* instance)
{
    return GetItemValue(instance, wdmChapterNum);
}

// Loads the chapter list of the settings INI afresh.
void ReloadChapters(DriverContext* instance)
{
    // The loaded flag is cleared before PrepareModuleData so the list is loaded afresh instead of
    // kept from the work area. With no work area, only PrepareModuleData runs.
    if (instance->workArea) instance->workArea->chapterDataLoaded = 0;
    PrepareModuleData(instance);
}

// Returns FALSE to refuse. It sets code only for the two refused-combination cases, so every other
// refusal keeps the caller's default code.
BOOL CheckNewChapter(DriverContext* instance, const ChapterRequest& request, int* code)
{
    // The start page is checked for every kind, sheet included.
    if (request.startPage < 1 || request.startPage > kLastChapterPage) return FALSE;
    // The range kind is recognised only from API version 15 on. Below that, a range request falls
    // through to the last test and is refused.
    const bool rangeOffered = GetApiVersionInForce() >= 15;
    if (request.kind == kChapterKindTray) {
        if (!IsValueAccepted(instance, wdmChapterTray, request.tray)) return FALSE;
        if (request.print > kChapterPrintBothSides) return FALSE;
        // Print 2 with rdmFuncSelectDuplex at 0 is refused as a combination. Print 2 with duplex
        // on goes on to the check-code test.
        if (request.print == kChapterPrintBothSides && GetItemValue(instance, rdmFuncSelectDuplex) == 0) {
            *code = kApiErrorCombinationRefused;
            return FALSE;
        }
        // A check code of 4 from GetValueCheckCode is also reported as a refused combination.
        if (GetValueCheckCode(instance, wdmChapterPrint, request.print) == 4) {
            *code = kApiErrorCombinationRefused;
            return FALSE;
        }
        return TRUE;
    }
    if (request.kind == kChapterKindRange && rangeOffered) {
        if (!IsValueAccepted(instance, wdmChapterTray, request.tray)) return FALSE;
        // The end page is checked only for request version 2 or later. For earlier versions it is
        // skipped here, and AddChapter passes 0 for it.
        if (request.version >= 2 &&
            (request.endPage < 1 || request.endPage > kLastChapterPage || request.endPage < request.startPage))
            return FALSE;
        return TRUE;
    }
    // A sheet chapter needs only the start page checked above; any other kind left at this point
    // is refused.
    return request.kind == kChapterKindSheet;
}

int AddChapter(DriverContext* instance, const ChapterRequest& request)
{
    // The kind, page, tray and print items are set before the list operation runs. The operation's
    // request words carry the page numbers.
    SetItemValue(instance, wdmChapterKind, request.kind);
    // The start page is stored as decimal text, the same form VerifyChapters builds with
    // std::to_string to compare.
    const std::string page = std::to_string(request.startPage);
    if (!SetTextItem(instance, wdmChapterPage, page)) return -1;
    if (request.kind == kChapterKindTray || request.kind == kChapterKindRange)
        SetItemValue(instance, wdmChapterTray, request.tray);
    if (request.kind == kChapterKindTray) SetItemValue(instance, wdmChapterPrint, request.print);
    const std::uint32_t endPage = request.kind == kChapterKindRange && request.version >= 2 ? request.endPage : 0;
    // Word 0 holds the start page and word 2 the end page, 0 when there is none. Word 3 is read
    // back after the call, and a nonzero value there is reported as a refused combination.
    std::array<std::uintptr_t, kModuleListRequestWords> words = {request.startPage, 0, endPage, 0, 0, 0};
    // The add path passes operation 2. SetChapters passes 3 for delete and 4 for clear.
    if (!RunModuleListOperation(instance, 2, words.data())) return RefuseWrite(instance, kApiErrorFailure);
    if (words[3] != 0) return RefuseWrite(instance, kApiErrorCombinationRefused);
    return 1;
}

}  // namespace

int SetChapters(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // The request is read once, and its version is checked against the minimum API before any item
    // changes.
    const ChapterRequest request = ReadChapterRequest(id, input);
    if (!PassesMinimumApi(id, request.version)) return -1;
    // onOff may be only 0 or 1.
    if (request.onOff > 1) return -1;
    // The list is reloaded before it is counted, so the switch rule and the delete index test use
    // the list as stored.
    ReloadChapters(instance);
    const std::uint32_t count = CountChapters(instance);
    if (request.operation == kChapterSwitch) {
        // Switching on with no chapters writes 0, so the switch is never on for an empty list.
        // Switching off always writes 0.
        SetItemValue(instance, rdmFuncSelectChapter, request.onOff == 1 && count == 0 ? 0 : request.onOff);
        return 1;
    }
    if (request.operation != kChapterAdd && request.operation != kChapterDelete && request.operation != kChapterClear)
        return -1;
    // The switch is set to 1 while the request is checked, then to the asked onOff just before the
    // list operation runs.
    SetItemValue(instance, rdmFuncSelectChapter, 1);
    if (request.operation == kChapterAdd) {
        // kApiErrorRefused is the code recorded when CheckNewChapter refuses without setting a
        // code of its own.
        int code = kApiErrorRefused;
        if (!CheckNewChapter(instance, request, &code)) return RefuseWrite(instance, code);
    }
    // The index is one-based. With 3 chapters, 1 to 3 are accepted, and 0 or 4 are refused.
    if (request.operation == kChapterDelete && (request.index < 1 || request.index > count)) return -1;
    SetItemValue(instance, rdmFuncSelectChapter, request.onOff);
    std::array<std::uintptr_t, kModuleListRequestWords> words = {};
    switch (request.operation) {
    case kChapterAdd:
        return AddChapter(instance, request);
    case kChapterDelete:
        // Word 0 carries the zero-based index, so index 1 deletes entry 0. A nonzero word 1 after
        // the call is a failure.
        words[0] = request.index - 1;
        if (!RunModuleListOperation(instance, 3, words.data()) || words[1] != 0)
            return RefuseWrite(instance, kApiErrorFailure);
        // count was taken before the delete, so 1 here means the list is now empty and the switch
        // goes off.
        if (count == 1) SetItemValue(instance, rdmFuncSelectChapter, 0);
        return 1;
    default:  // clear
        // Clear reports its result in word 0, and a nonzero value is a failure. After a clear the
        // switch is always turned off.
        if (!RunModuleListOperation(instance, 4, words.data()) || words[0] != 0)
            return RefuseWrite(instance, kApiErrorFailure);
        SetItemValue(instance, rdmFuncSelectChapter, 0);
        return 1;
    }
}

int VerifyChapters(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // Unlike SetChapters, this neither reloads the list nor checks the version against the minimum
    // API.
    const ChapterRequest request = ReadChapterRequest(id, input);
    const std::uint32_t count = CountChapters(instance);
    const std::uint32_t chapterSwitch = GetItemValue(instance, rdmFuncSelectChapter);
    switch (request.operation) {
    case kChapterSwitch:
        // With no chapters, only an off switch verifies. This matches the setter, which keeps the
        // switch off for an empty list.
        if (count == 0) return chapterSwitch == 0 ? 1 : -1;
        return chapterSwitch == request.onOff ? 1 : -1;
    case kChapterAdd: {
        // An add verifies against the chapter items, which hold the values the last add wrote. The
        // end page is not compared.
        if (count == 0 || chapterSwitch != request.onOff) return -1;
        if (GetItemValue(instance, wdmChapterKind) != request.kind) return -1;
        if (GetTextItem(instance, wdmChapterPage) != std::to_string(request.startPage)) return -1;
        const bool withTray = request.kind == kChapterKindTray || request.kind == kChapterKindRange;
        if (withTray && GetItemValue(instance, wdmChapterTray) != request.tray) return -1;
        if (request.kind == kChapterKindTray && GetItemValue(instance, wdmChapterPrint) != request.print) return -1;
        return 1;
    }
    case kChapterDelete:
        return count != 0 || chapterSwitch == 0 ? 1 : -1;
    case kChapterClear:
        // A clear verifies only when the list is empty and the switch is off, the state
        // SetChapters leaves after a clear.
        return count == 0 && chapterSwitch == 0 ? 1 : -1;
    default:
        return -1;
    }
}

}  // namespace vexl::api
