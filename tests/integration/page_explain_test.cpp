// What the package's pages tell a person, read from the page table and the two
// UI resource libraries: every control a person can act on explains itself on
// hover in both languages, a lockable setting names its lock and its message,
// no string serves two roles, and the file and preset messages ask what their
// buttons answer.
#include "common/core/modeldb.h"
#include "support/integration_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace vexl::test {
namespace {

// Control types that only show: texts, group boxes. Every other type is acted on.
const std::set<std::uint16_t> kShowOnlyTypes = {1, 4, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102};

// Strings that the page engine and the feature pages show by id, with their roles.
struct EngineString {
    std::uint16_t id;
    const char* role;
    bool asks;  // shown with OK and Cancel (or Yes and No): the text is a question
};
constexpr EngineString kEngineStrings[] = {
    {372, "caption of the new-preset button", false},
    {373, "caption of the save-preset button", false},
    {374, "the settings file is read-only", false},
    {375, "the file is a stored preset's or quality list's", false},
    {854, "separator after a tray label's name", false},
    {10023, "a settings file cannot be read", false},
    {10024, "a name or preset is refused", false},
    {10025, "replace the extension?", true},
    {10026, "overwrite the file?", true},
    {10027, "the file to delete does not exist", false},
    {10028, "delete the file?", true},
    {10031, "an alert of the description", false},  // the preset-save alert: the name is empty
    {10032, "a preset of this name exists, overwrite?", true},
    {10043, "the chosen file cannot be used", false},
    {10049, "too many presets", false},
    {10060, "replace the overlay extension?", true},
    {12034, "keep the locks?", true},
};

class PageExplainTest : public BothLanguagesPrinterTest {
protected:

    static std::u16string Text(HMODULE library, std::uint32_t id)
    {
        const WCHAR* text = nullptr;
        const int length = LoadStringW(library, id, reinterpret_cast<WCHAR*>(&text), 0);
        return length > 0 ? std::u16string(text, static_cast<std::size_t>(length)) : std::u16string();
    }

    template <typename F>
    static void ForEachItem(F f)
    {
        const PageTable* table = GetModelDatabase()->pageTable;
        for (int i = 0; i < table->count; ++i) {
            const PageDesc& page = table->pages[i];
            for (int j = 0; j < page.itemCount; ++j) f(page, page.items[j]);
        }
    }

};

TEST_F(PageExplainTest, EveryControlAPersonActsOnExplainsItselfInBothLanguages)
{
    ForEachItem([&](const PageDesc& page, const PageItem& item) {
        if (kShowOnlyTypes.count(item.controlType) != 0) return;
        SCOPED_TRACE(testing::Message() << "control " << item.controlId << " of page " << page.pageId);
        ASSERT_NE(item.hoverStringId, 0);
        for (HMODULE library : libraries_) EXPECT_FALSE(Text(library, item.hoverStringId).empty());
        EXPECT_NE(Text(libraries_[0], item.hoverStringId), Text(libraries_[1], item.hoverStringId));
    });
}

// A lock message belongs to a lock setting and the other way round; the
// messages a marker shows exist in both languages.
TEST_F(PageExplainTest, LockedAndRestrictedControlsCarryTheirMessages)
{
    std::set<std::uint16_t> lockSettings;
    ForEachItem([&](const PageDesc& page, const PageItem& item) {
        SCOPED_TRACE(testing::Message() << "control " << item.controlId << " of page " << page.pageId);
        EXPECT_EQ(item.lockMessageId != 0, item.lockMessageId2 != 0);
        if (item.lockMessageId2 != 0) lockSettings.insert(item.lockMessageId2);
        for (std::uint16_t id : {item.lockMessageId, item.restrictionMessageId}) {
            if (id == 0) continue;
            for (HMODULE library : libraries_) EXPECT_FALSE(Text(library, id).empty()) << id;
        }
    });
    // The administrator can lock the tray, media, print type, N-up kind, duplex,
    // resolution and colour; each lock shows on some control.
    EXPECT_EQ(lockSettings, (std::set<std::uint16_t>{rdmLock000InfoBitTray, rdmLock000InfoBitMedia,
                                                     rdmLock000InfoBitNupKind, rdmLock000InfoBitDuplex,
                                                     rdmLock000InfoBitPrintType, rdmLock000InfoBitResolution,
                                                     rdmLock001InfoBitColor}));
}

TEST_F(PageExplainTest, NoStringServesTwoRoles)
{
    std::map<std::uint16_t, std::string> roles;
    auto take = [&](std::uint16_t id, const std::string& role) {
        if (id == 0) return;
        const auto [at, added] = roles.emplace(id, role);
        EXPECT_TRUE(added || at->second == role) << "string " << id << " is " << at->second << " and " << role;
    };
    for (const EngineString& s : kEngineStrings) take(s.id, s.role);
    const DriverContext* database = GetModelDatabase();
    for (const void* head : {database->constantTableA, database->constantTableB}) {
        const auto* table = static_cast<const ConstantTable*>(head);
        for (int i = 0; i < table->count; ++i)
            if (table->entries[i].flag == 1) take(table->entries[i].optionId, "an option's name");
    }
    const auto* messages = static_cast<const MessageTable*>(database->messageTable);
    for (int i = 0; i < messages->count; ++i) take(messages->entries[i].stringId, "an alert of the description");
    ForEachItem([&](const PageDesc&, const PageItem& item) {
        // One hover text per setting (or per unbound control); a lock message per
        // lock setting; a restriction message per setting.
        const std::string what = item.item != nullptr ? "setting " + std::to_string(item.item->id)
                                                      : "control " + std::to_string(item.controlId);
        take(item.hoverStringId, "the hover text of " + what);
        take(item.restrictionMessageId, "the restriction of " + what);
        take(item.lockMessageId, "the lock of setting " + std::to_string(item.lockMessageId2));
    });
}

// A message shown with OK and Cancel asks; one shown with OK alone tells.
TEST_F(PageExplainTest, MessagesAskWhatTheirButtonsAnswer)
{
    for (const EngineString& s : kEngineStrings) {
        for (HMODULE library : libraries_) {
            const std::u16string text = Text(library, s.id);
            SCOPED_TRACE(testing::Message() << s.id << " (" << s.role << ")");
            ASSERT_FALSE(text.empty());
            if (s.id == 854 || s.id == 372 || s.id == 373) continue;
            EXPECT_EQ(text.find(u'?') != std::u16string::npos, s.asks);
        }
    }
    // The separator stands between a tray's name and its paper: no words of its own.
    for (HMODULE library : libraries_)
        for (char16_t c : Text(library, 854)) EXPECT_FALSE((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
}

}  // namespace
}  // namespace vexl::test
