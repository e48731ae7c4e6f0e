// What the status read handlers share: the codes of their failures, item
// values and texts in the fields of a status structure, capability answers
// asked as an application would ask them, the version sizes, and a settings
// snapshot restored on every path.
#pragma once

#include "api/frame.h"
#include "common/core/settings_modules.h"
#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexl::api::reads {

// The version stamp of the settings core; status 50 answers the text
// between "=" and the next "*".
inline constexpr char kCoreVersionStamp[] = "********CoreVersion=6.634********";

// Page and control of the user-code button of the initial settings page.
inline constexpr std::int16_t kInitialSettingsPage = kPageDialogInit;
inline constexpr std::int16_t kUserCodeButton = 2570;

// The option of dmDefaultSource that the second bypass slot of the tray
// table needs.
inline constexpr std::uint16_t kSecondBypassOption = 8;

// Item 723: the second source of the finishing option texts of status 50.
inline constexpr std::uint16_t kFinishingJudgeItem = 723;

// Job-control value masks.
inline constexpr std::uint32_t kJobUserCode = 0x1;
inline constexpr std::uint32_t kJobOwnerName = 0x2;
inline constexpr std::uint32_t kJobPassword = 0x4;
inline constexpr std::uint32_t kJobUserId = 0x8;
inline constexpr std::uint32_t kJobDocumentName = 0x10;
inline constexpr std::uint32_t kJobStoredPassword = 0x80;

// ---- small services of the handlers ---------------------------------------------------------

int Fail(DriverContext* instance, std::int32_t code);

std::uint32_t Value(DriverContext* instance, std::uint16_t item);

bool IsOn(DriverContext* instance, std::uint16_t item);

// A capability as an application would ask it; its code is kept out of the read's.
int AskCapability(DriverContext* instance, std::uint32_t id, void* buffer);

bool CapabilityAnswers(DriverContext* instance, std::uint32_t id);

// The value list of a capability; empty when it has none or answers -1.
std::vector<std::uint32_t> CapabilityValues(DriverContext* instance, std::uint32_t id);

// The text of a text item in the ANSI code page.
std::string ItemText(DriverContext* instance, std::uint16_t id);

// Zero-fills a char[size] field and copies the text into it when it has at
// least one character and fits with its terminator; a longer text leaves the
// field empty.
void PutTextField(void* out, std::size_t offset, std::size_t size, const std::string& text);

void PutItem(void* out, std::size_t offset, DriverContext* instance, std::uint16_t item);

void PutItem16(void* out, std::size_t offset, DriverContext* instance, std::uint16_t item);

std::uint32_t TenthMm(DriverContext* instance, std::uint16_t item);

std::uint32_t DisplaySize(DriverContext* instance, std::uint16_t item);

// 0 off, 1 on, 2 on in secure mode.
std::uint32_t AuthenticationLevel(DriverContext* instance);

// The size a versioned read serves: the row's size once the API version in
// force reaches the row's minimum; -1 with code 6 otherwise.
int VersionSize(DriverContext* instance, std::uint32_t id, std::uint32_t version);

// Takes the settings snapshot and gives it back, restored, on every path.
class RestoringSnapshot {
public:
    explicit RestoringSnapshot(DriverContext* instance) : instance_(instance)
    {
        PushSettingsSnapshot(instance);
    }
    ~RestoringSnapshot() { PopSettingsSnapshot(instance_, TRUE); }
    RestoringSnapshot(const RestoringSnapshot&) = delete;
    RestoringSnapshot& operator=(const RestoringSnapshot&) = delete;

private:
    DriverContext* instance_;
};

// Every "\n" of a preset comment becomes CR LF, in place.
void ExpandCommentLineBreaks(char* text, std::size_t size);

// Name and comment of a preset into +264 and +301.
void PutPresetTexts(void* out, const WCHAR* name, const WCHAR* comment);

inline constexpr int kPresetNameChars = 36;
inline constexpr int kPresetCommentChars = 512;

}  // namespace vexl::api::reads
