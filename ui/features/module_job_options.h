// The job options module and its pages: the print method dialog with its
// user ID, passwords and job-merge file name, the user code dialogs, the
// authentication dialogs, the hidden-function and disk-limit dialogs that
// write printer data, the version dialogs, the tray-name dialog, and the few
// controls of the start, preset, basic and finishing pages that need more
// than their control type gives.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexl::ui {

// Built-in functions the command hook answers.
inline constexpr std::uint16_t kCommandDeviceQuery = 250;
inline constexpr std::uint16_t kCommandButtonConflict = 324;

// UiFlags bits of the module: a print-method password was edited and is not
// yet confirmed; the network key edit had the focus and its confirmation is
// due at apply.
inline constexpr std::uint32_t kUiFlagPasswordUnconfirmed = 0x8000000;
inline constexpr std::uint32_t kUiFlagNetworkKeyDue = 0x400000;

int JobOptionModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int JobOptionModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer);
int JobOptionModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

// The page hook's work: not 0 when the message is consumed.
int HandleJobOptionPageMessage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                               WPARAM wParam, LPARAM lParam);

// 1 when the edit's rule refuses the typed character (WM_CHAR) or the
// clipboard's text (WM_PASTE); 0 lets it through.
int FilterJobOptionTyping(std::uint16_t pageId, std::uint16_t controlId, std::uint32_t message, WPARAM wParam);

// The job-merge folder of the settings INI's value: "<OS>" stands for the
// Windows folder and "<OSDRIVE>" for its drive; any other value is taken as
// it is.
std::u16string ExpandJobMergeFolder(std::u16string_view value);

// The print-method password control of a print method (the low byte of
// rdmPrnMethod).
std::uint16_t PrintMethodPasswordControl(std::uint32_t method);

}  // namespace vexl::ui
