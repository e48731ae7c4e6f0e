// The constraint engine's operations in the form the property pages want:
// the firing alert entry itself rather than its message key, the answer to
// an alert's message box (its transactions and the focus it moves to), a
// transaction run whose built-in function action refreshes the page, and
// the administrator-lock judge of an option.
//
// In the printer interface library the common library's RunUiTransacts and
// RunKeyTransacts run their lists through RunTransactListUi: the
// composition root puts RunUiTransactsUi and RunKeyTransactsUi into the
// common library's service table.
#pragma once

#include "common/core/context.h"
#include "common/model/compiled_model.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

using model::BlockOffset;

// The setting that, as the target of an action, asks for a refresh of the
// page by mode (its value) rather than for a value to store.
inline constexpr std::uint16_t kBuiltInFunctionItem = 1018;  // wdmBuiltInFunc

// What an action on the built-in function item calls: the page engine's
// refresh by mode, put in by the composition root. Null: nothing.
using BuiltInFunctionHandler = void (*)(DriverContext* context, std::uint16_t mode);
void SetBuiltInFunctionHandler(BuiltInFunctionHandler handler);

// The first alert of the list whose judge holds; 0 when none.
BlockOffset FindFiringAlertEntry(BlockOffset alertList, DriverContext* context);
// Runs a transaction list: an entry whose judge is the judge of the entry
// before it, when that one was false, is skipped without asking again; a
// group action ends the run and its id is the answer; else 0.
std::uint16_t RunTransactListUi(BlockOffset transactList, DriverContext* context);
// Runs the transactions of the alert's answer that matches the message-box
// answer and gives the focus to its control when its page is open; the
// group id that ended the run, else 0.
std::uint16_t ApplyAlertAnswer(BlockOffset alert, int answer, DriverContext* context);
// Option 0: the record's lock judge; else the lock judge of the option's
// rule. 0 without record, rule or judge.
std::uint32_t EvaluateOptionLockJudge(BlockOffset exclusiveRecord, std::uint16_t option, DriverContext* context);
std::uint32_t EvaluateUiOptionLockJudge(BlockOffset uiEntry, std::uint16_t option, DriverContext* context);

// The first transaction list of the entry's (of the key's) Exclusive record
// through RunTransactListUi; 0 without a record.
std::uint16_t RunUiTransactsUi(BlockOffset uiEntry, DriverContext* context);
std::uint16_t RunKeyTransactsUi(std::uint16_t symbolKey, std::uint32_t unused, DriverContext* context);

}  // namespace vexl::ui
