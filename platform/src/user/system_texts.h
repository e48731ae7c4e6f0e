// The texts the window system writes on its own buttons (message boxes,
// property sheet frames), in the language of the machine's locale as a
// system of that language writes them; English for a language it has none of.
#pragma once

namespace vexl::windows {

enum class SystemText {
    kOk,
    kCancel,
    kAbort,
    kRetry,
    kIgnore,
    kYes,
    kNo,
    kTryAgain,
    kContinue,
    kHelp,
    kApply,
    kClose,
    kCount
};

// The text in the language of the machine's locale (the profile's LCID).
const char16_t* SystemTextOf(SystemText text);

}  // namespace vexl::windows
