// Installable options and input trays of the device dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr std::uint16_t kOptionsPage = 1011;
inline constexpr std::uint16_t kOptionCheckList = 2164;
inline constexpr std::uint16_t kTrayView = 2166;

// A setting and the value that one step of an option rule gives it; lists
// end with item 0.
struct OptionSetting {
    std::uint16_t item;
    std::uint32_t value;
};

// A rule that another option must be on for this one: present is not 0.
// Lists end with present 0.
struct OptionRequirement {
    std::uint32_t present;
    std::uint16_t key;
};

// One installable option of the check list. The option is on while its
// item holds value and, with a second item, that item holds its value.
struct OptionRule {
    std::uint16_t key;  // the option id of the check-list row
    std::uint16_t item;
    std::uint32_t value;
    std::uint16_t secondItem;  // 0: none
    std::uint32_t secondValue;
    const OptionSetting* condition;  // while it holds the row cannot change
    const OptionRequirement* requirements;
    const OptionSetting* onList;
    const OptionSetting* offList;
    std::uint32_t refreshTrays;
    std::uint32_t redraw;
};

// The bits EnforceOptionRules answers.
inline constexpr std::uint32_t kRulesRebuildTrays = 1;
inline constexpr std::uint32_t kRulesRepaintOptions = 2;

int OptionsModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void* privateBuffer);

// The rule of a check-list row; NULL when the row has none. The table is the
// same for every machine family.
const OptionRule* FindInstalledOptionRule(std::uint16_t key, std::uint32_t family);
BOOL IsInstalledOptionOn(DriverContext* context, const OptionRule* rule);
// Switches the rule's option on or off as a click on its row does; FALSE
// when the rule's condition holds and the row cannot change.
BOOL ToggleInstalledOption(DriverContext* context, const OptionRule* rule);
// Switches on what the options that are on require; kRulesRebuildTrays and
// kRulesRepaintOptions say what the page must redo.
std::uint32_t EnforceOptionRules(DriverContext* context, const OptionRule* changed);

}  // namespace vexl::ui
