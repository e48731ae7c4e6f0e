// The texts the window system writes on its own buttons and dialogs (message
// boxes, property sheet frames, the open and save dialogs), in the language of the machine's locale as a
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
    kOpenCaption,
    kSaveAsCaption,
    kSave,
    kFileName,
    kPropertiesTitle,  // a property sheet's title of an object: %s stands for its name
    kCount
};

// The text in the language of the machine's locale (the profile's LCID).
const char16_t* SystemTextOf(SystemText text);

}  // namespace vexl::windows
