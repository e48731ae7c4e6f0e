// The settings lock page: its commands, the lock dialog's confirmation and
// the device sheet's apply after it, and the lock keys taken out of an
// install package's preset and quality files.
#include "ui/features/module_locks.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/ini_lists.h"
#include "common/storage/settings_files.h"
#include "platform/machine.h"
#include "support/page_fixture.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/page_refresh.h"
#include "ui/services/controls.h"
#include "ui/sheets/sheet_apply.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Fixture for the lock page tests; its helpers build the texts, key names and ini reads that the
// expectations compare against.
class LockPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Message boxes are answered yes unless a test sets an answer for one text, so a warning
        // cannot block a page that runs modally.
        ui_.answerMessageBoxesByDefault(true);
    }
    std::u16string Text(std::uint16_t stringId) { return ui::LoadUiText(context_, stringId); }
    std::u16string OptionText(std::uint16_t settingId, std::uint32_t value)
    {
        // The expected text takes the same route from a stored value as the page: the value
        // becomes an option id through the item's entry, and the option id becomes a string id.
        const std::uint32_t option = OptionFromStoredValue(context_, FindItem(context_, settingId), value);
        return ui::LoadUiText(context_, ui::MapOptionToStringId(option));
    }
    std::u16string WindowText(HWND page, int controlId) { return ui_.text(Control(page, controlId)); }
    // A lock key is the item's name with "Lock" added; WriteMember below builds its keys the same
    // way, so both sides name the same key.
    std::u16string Lock(std::uint16_t id) { return std::u16string(GetItemName(context_, id)) + u"Lock"; }
    std::u16string Ini(const std::u16string& file, const WCHAR* section, const std::u16string& key)
    {
        return IniText(file.c_str(), section, key.c_str());
    }
};

TEST_F(LockPage, CommandsMirrorThePrintMethodAndResetOnlyUnderTheDefaultLock)
{
    struct Mirror {
        std::uint32_t method;
        std::uint32_t lockAfter;
    };
    // Each case gives a print method and the lock value expected after command 326. For methods 2,
    // 5 and 7 the lock stays at 9. For 3 and 0 it takes the method's value.
    for (const Mirror& c : {Mirror{2, 9}, Mirror{5, 9}, Mirror{7, 9}, Mirror{3, 3}, Mirror{0, 0}}) {
        // The lock is set back to 9 on every pass, so no case depends on what the one before it
        // left.
        SetItemValue(context_, rdmLockPrnMethod, 9);
        SetItemValue(context_, rdmPrnMethod, c.method);
        EXPECT_EQ(ui::LockModuleCommandUi(context_, 326, nullptr), 1);
        EXPECT_EQ(GetItemValue(context_, rdmLockPrnMethod), c.lockAfter) << c.method;
    }

    // The stamp slots' lock sections load only while the defaults are locked.
    const std::u16string section = StampSection(1, context_) + u"Lock";
    // Stamp slot 1's lock section gets a kind of 2. While the default lock is off, command 319
    // must leave rdmWmID at 4. Once the lock is on, the same command loads that kind.
    WritePrivateProfileStringW(section.c_str(), u"rdmWmKind", u"2", ini_.c_str());
    SetItemValue(context_, rdmWmID, 4);
    SetItemValue(context_, rdmLock000InfoBitDefault, 0);
    EXPECT_EQ(ui::LockModuleCommandUi(context_, 319, nullptr), 0);
    EXPECT_EQ(GetItemValue(context_, rdmWmID), 4u);
    // An id outside the module's commands is answered with 0, the same as a command the module
    // refuses.
    EXPECT_EQ(ui::LockModuleCommandUi(context_, 10000, nullptr), 0);
    SetItemValue(context_, rdmLock000InfoBitDefault, 1);
    EXPECT_EQ(ui::LockModuleCommandUi(context_, 319, nullptr), 1);
    EXPECT_EQ(GetItemValue(context_, rdmWmID), 1u);
    EXPECT_EQ(GetItemValue(context_, rdmWmKind), 2u);

    // 312 copies the current values into the locked ones; others are not the module's.
    SetItemValue(context_, dmDefaultSource, 3);
    EXPECT_EQ(ui::LockModuleCommandUi(context_, 312, nullptr), 1);
    EXPECT_EQ(GetItemValue(context_, wdmLock001Info), 3u);
    // Command 300 gives 0, so a caller can tell that the command was not taken.
    EXPECT_EQ(ui::LockModuleCommandUi(context_, 300, nullptr), 0);
}

TEST_F(LockPage, TheDialogShowsTheLockedValuesAndKeepsThemOnlyWhenConfirmed)
{
    SetItemValue(context_, wdmLock001Info, 3);
    SetItemValue(context_, wdmLock008Info, GetItemValue(context_, dmColor));
    SetItemValue(context_, rdmLock000InfoBitNupKindAll, 0);
    // The locked kind shows while the document prints pages per sheet.
    SetItemValue(context_, rdmFuncSelectNup, 1);
    SetItemValue(context_, wdmLock003Info, 4);
    // The resolution lock starts equal to the current resolution. The value read next is kept to
    // show that a cancelled confirmation leaves wdmLock007Info as it was.
    SetItemValue(context_, rdmLockDstResolutionBoth, GetItemValue(context_, rdmDstResolutionBoth));
    const std::uint32_t resolutionBefore = GetItemValue(context_, wdmLock007Info);
    // Only the lock warning is answered Cancel. The first OK press then stays on the page.
    ui_.onMessageBox(Text(ui::kStringLockWarning), IDCANCEL);
    const INT_PTR result = RunModalPage(kPageDialogLimitation, [&](HWND page) {
        EXPECT_EQ(WindowText(page, 3142), OptionText(dmDefaultSource, 3));
        EXPECT_EQ(WindowText(page, 3154), OptionText(dmColor, GetItemValue(context_, dmColor)));
        EXPECT_EQ(WindowText(page, 3150), OptionText(rdmNUPPOSTKind, 4));
        // Locking every N-up kind lists each on its own line.
        Click(page, 3151);
        EXPECT_EQ(GetItemValue(context_, rdmLock000InfoBitNupKindAll), 1u);
        // The expected list joins the text of each option offered by control 2083 on the edit
        // page, with a CRLF between items and none at the end.
        std::u16string kinds;
        for (const std::uint16_t option :
             ui::ListOfferedOptions(context_, ui::GetControlUiEntry(context_, Item(kPageEdit, 2083)))) {
            kinds += (kinds.empty() ? u"" : u"\r\n") + ui::LoadUiText(context_, ui::MapOptionToStringId(option));
        }
        // At least two kinds must be offered, or the multi-line layout below would go untested.
        EXPECT_NE(kinds.find(u"\r\n"), std::u16string::npos);
        EXPECT_EQ(WindowText(page, 3150), kinds);
        // Every line of the list has room in it.
        HWND list = Control(page, 3150);
        HDC dc = GetDC(list);
        // The list's own font is selected before the metrics are read, so tmHeight is the height
        // of the text drawn in it. The previous font goes back before the DC is released.
        const HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, font);
        ReleaseDC(list, dc);
        RECT client{};
        GetClientRect(list, &client);
        // The line count is one more than the number of newlines. Three kinds give two CRLFs and
        // three lines, so with a 16-pixel font the client area needs at least 48 pixels.
        const auto lines = 1 + std::count(kinds.begin(), kinds.end(), u'\n');
        EXPECT_GE(client.bottom, lines * metrics.tmHeight);
        WritePng(page, "locks-4031");
        // Two clicks on 3147 set the resolution lock bit and then clear it, so the confirmation
        // works from the state the test set up.
        Click(page, 3147);
        EXPECT_EQ(GetItemValue(context_, rdmLock000InfoBitResolution), 1u);
        Click(page, 3147);
        EXPECT_EQ(GetItemValue(context_, rdmLock000InfoBitResolution), 0u);

        // Cancelled warning: the dialog stays and nothing is kept.
        ui_.pressButton(page, IDOK);
        Pump();
        EXPECT_TRUE(IsWindow(page));
        EXPECT_EQ(context_->workArea->pageEngine.lockDataChanged, 0);
        EXPECT_EQ(GetItemValue(context_, wdmLock007Info), resolutionBefore);

        // With the warning now answered OK, the second press closes the dialog. This makes two
        // message boxes in all.
        ui_.onMessageBox(Text(ui::kStringLockWarning), IDOK);
        ui_.pressButton(page, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(ui_.messageBoxLog().size(), 2u);
    // Only the icon and button-type bits are compared, so other style flags the page may add do
    // not matter.
    EXPECT_EQ(ui_.messageBoxLog()[0].style & (MB_ICONMASK | MB_TYPEMASK), UINT{MB_ICONWARNING | MB_OKCANCEL});
    EXPECT_EQ(ui_.messageBoxLog()[0].caption, GetPrinterSectionName(context_));
    EXPECT_EQ(GetItemValue(context_, wdmLock007Info), GetItemValue(context_, rdmLockDstResolutionBoth));
    EXPECT_EQ(context_->workArea->pageEngine.lockDataChanged, 1);
}

// The administrator locks the tray; the device sheet's apply stores the
// lock and the stored presets take the locked tray; for a user the tray
// control is disabled and a merge keeps the locked tray.
TEST_F(LockPage, ALockedTrayIsStoredDisabledAndKeptForTheUser)
{
    const std::u16string preset = u"C:\\_vexl\\preset0.rsd";
    SetItemValue(context_, dmDefaultSource, 1);
    ASSERT_TRUE(SaveSettingsFile(printer_, preset.c_str(), kSettingsWrite | kSettingsPreset, context_));
    // The saved file becomes the only entry of the preset list, so the apply has exactly one
    // preset to rewrite.
    WritePrivateProfileStringW(section_.c_str(), u"Count", u"1", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"PresetList0", preset.c_str(), ini_.c_str());

    ui::SheetSession session;
    session.kind = ui::kDeviceSheet;
    // Attaching a device sheet session makes the page's apply the device sheet's apply. The
    // session is detached again before the user context is created.
    ui::AttachSheetSession(context_, &session);
    HWND device = OpenSheetPage(kPageDialogOption);
    ASSERT_NE(device, nullptr);
    // The tray changes to 2 after the preset was saved with 1, so the preset's own value and the
    // locked one can be told apart.
    SetItemValue(context_, dmDefaultSource, 2);
    RunModalPage(
        kPageDialogLimitation,
        [&](HWND page) {
            Click(page, 3141);  // lock the tray
            ui_.pressButton(page, IDOK);
        },
        device);
    // The confirmed dialog only marks the lock data as changed. The apply that follows stores it
    // and clears the mark.
    ASSERT_EQ(context_->workArea->pageEngine.lockDataChanged, 1);
    Notify(device, PSN_APPLY);
    EXPECT_EQ(context_->workArea->pageEngine.lockDataChanged, 0);
    const auto stored = machine::ReadPrinterData(kPrinterName, u"LockTrayData");
    ASSERT_TRUE(stored.has_value());
    // The literal holds embedded zero bytes, so the length of four is given explicitly. Without it
    // the string would stop at the first zero.
    EXPECT_EQ(stored->bytes, std::string("\x02\0\0\0", 4));
    ClosePage(device);
    ui::AttachSheetSession(context_, nullptr);
    // The preset keeps its own tray under the lock key and holds the locked one.
    EXPECT_EQ(Ini(preset, section_.c_str(), GetItemName(context_, dmDefaultSource)), u"2");
    EXPECT_EQ(Ini(preset, section_.c_str(), Lock(dmDefaultSource)), u"1");

    // A user: the lock reaches the context, and the stored preset merged
    // into the settings brings the locked tray.
    DriverContext* user = Create();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(GetItemValue(user, rdmLock000InfoBitTray), 1u);
    EXPECT_TRUE(LoadSettingsFile(user->printer, preset.c_str(), kSettingsLoad | kSettingsPreset, user));
    EXPECT_EQ(GetSettingsFileError(user), kSettingsFileAccepted);
    // Although the preset's lock key holds 1, the load gives the locked tray, 2, and the file is
    // still accepted.
    EXPECT_EQ(GetItemValue(user, dmDefaultSource), 2u);
    ReleaseDriverContext(user, kReleaseDestroy);

    HWND basic = OpenSheetPage(kPageBasic);
    EXPECT_FALSE(ui_.enabled(Control(basic, 2007)));
    SetItemValue(context_, rdmLock000InfoBitTray, 0);
    // Clearing the lock bit alone is not what the check relies on: the page is refreshed so the
    // tray control reads the cleared bit and is enabled again.
    ui::RefreshPage(context_, Page(kPageBasic), TRUE);
    EXPECT_TRUE(ui_.enabled(Control(basic, 2007)));
}

// The locked defaults keep every stamp slot in a lock section of its own;
// without the default lock those sections go.
TEST_F(LockPage, StampLockSectionsFollowTheDefaultLock)
{
    WritePrivateProfileStringW(u"us", u"StampCount", u"2", ini_.c_str());
    ASSERT_EQ(GetStampCount(context_), 2);
    // Each slot gets a different kind, so a copy that lands in the wrong slot's lock section would
    // show.
    for (int slot = 0; slot < 2; ++slot)
        WritePrivateProfileStringW(StampSection(slot, context_).c_str(), u"rdmWmKind", slot == 0 ? u"1" : u"2",
                                   ini_.c_str());
    SetItemValue(context_, rdmWmID, 7);
    // The saved event copies each slot's section into its lock section and leaves the current
    // settings alone.
    NotifySettingsModules(context_, kModuleEventLockDefaultsSaved, nullptr);
    EXPECT_EQ(GetItemValue(context_, rdmWmID), 7u) << "the settings are as before";
    for (int slot = 0; slot < 2; ++slot) {
        const std::u16string lock = StampSection(slot, context_) + u"Lock";
        EXPECT_EQ(Ini(ini_, lock.c_str(), u"rdmWmKind"), slot == 0 ? u"1" : u"2");
    }
    // The kept event removes the lock sections but not the plain slot sections they were copied
    // from.
    NotifySettingsModules(context_, kModuleEventLockDefaultsKept, nullptr);
    for (int slot = 0; slot < 2; ++slot) {
        const std::u16string lock = StampSection(slot, context_) + u"Lock";
        EXPECT_EQ(Ini(ini_, lock.c_str(), u"rdmWmKind"), u"<absent>");
        EXPECT_NE(Ini(ini_, StampSection(slot, context_).c_str(), u"rdmWmKind"), u"<absent>");
    }
}

// ---- the exported files ------------------------------------------------------------------------

class LockedExport : public LockPage {
protected:
    static constexpr const WCHAR* kFolder = u"C:\\export\\";
    // A file of the package with every lock key there is.
    std::u16string WriteMember(const std::u16string& name)
    {
        const std::u16string file = kFolder + name;
        // Twelve items, each written with its value and its lock key set to 1. Each test can then
        // see which locked groups lose their lock keys and that the values themselves stay.
        for (std::uint16_t id :
             {dmDefaultSource, rdmMediaType, rdmFuncSelectNup, rdmNUPPOSTKind, rdmNUPType, rdmFuncSelectDuplex,
              rdmDuplexType, rdmPrnMethod, dmColor, rdmDstResolutionBoth, rdmDstResolutionW, rdmDstResolutionH}) {
            const std::u16string key = std::u16string(GetItemName(context_, id)) + u"Lock";
            WritePrivateProfileStringW(Section(), key.c_str(), u"1", file.c_str());
            WritePrivateProfileStringW(Section(), GetItemName(context_, id), u"1", file.c_str());
        }
        return file;
    }
    const WCHAR* Section() { return GetInstallSectionName(context_); }
    void SetListCounts(int presets, int qualityLists)
    {
        // Counts are widened character by character, which works because decimal digits are ASCII.
        const std::string p = std::to_string(presets), q = std::to_string(qualityLists);
        WritePrivateProfileStringW(section_.c_str(), u"Count", std::u16string(p.begin(), p.end()).c_str(),
                                   ini_.c_str());
        WritePrivateProfileStringW(section_.c_str(), u"QualityCount", std::u16string(q.begin(), q.end()).c_str(),
                                   ini_.c_str());
    }
};

TEST_F(LockedExport, PresetFilesLoseTheLockKeysOfTheLockedGroups)
{
    machine::WriteFile(u"C:\\export\\.keep", "");
    SetListCounts(11, 0);
    ASSERT_EQ(GetPresetCount(context_), 11);
    std::vector<std::u16string> files;
    // The eleven characters give eleven file names, one for each of the eleven presets the count
    // declares.
    for (const char16_t index : std::u16string(u"0123456789A"))
        files.push_back(WriteMember(u"R00000Z" + std::u16string(1, index) + u".rsd"));
    // A twelfth file, numbered past the preset count, must keep its lock keys; only listed presets
    // are rewritten.
    const std::u16string past = WriteMember(u"R00000ZB.rsd");  // beyond the presets
    // The locked groups are tray, N-up kind and colour. Their keys are checked as removed below,
    // while the media, duplex and print method keys stay.
    SetItemValue(context_, rdmLock000InfoBitTray, 1);
    SetItemValue(context_, rdmLock000InfoBitNupKind, 1);
    SetItemValue(context_, rdmLock001InfoBitColor, 1);
    std::u16string package = u"C:\\export\\R00000Z1.rsb";
    // The package path is passed as a writable buffer, so the line after checks that the handler
    // did not change it.
    NotifySettingsModules(context_, kModuleEventScenarioPresets, package.data());
    EXPECT_EQ(package, u"C:\\export\\R00000Z1.rsb") << "the sender's path is left as it was";
    for (const std::u16string& file : files) {
        for (std::uint16_t gone : {dmDefaultSource, rdmFuncSelectNup, rdmNUPPOSTKind, rdmNUPType, dmColor})
            EXPECT_EQ(Ini(file, Section(), Lock(gone)), u"<absent>");
        for (std::uint16_t kept : {rdmMediaType, rdmFuncSelectDuplex, rdmDuplexType, rdmPrnMethod})
            EXPECT_EQ(Ini(file, Section(), Lock(kept)), u"1");
        EXPECT_EQ(Ini(file, Section(), GetItemName(context_, dmDefaultSource)), u"1") << "the value itself stays";
    }
    EXPECT_EQ(Ini(past, Section(), Lock(dmDefaultSource)), u"1");
}

TEST_F(LockedExport, QualityFilesTakeTheNextNumberAndLoseTheResolutionLock)
{
    machine::WriteFile(u"C:\\export\\.keep", "");
    SetListCounts(0, 2);
    // The file under the package's own number is not one of the quality files and keeps its
    // resolution lock.
    const std::u16string first = WriteMember(u"R00000Z0.rsq");  // the package's own number
    const std::u16string next0 = WriteMember(u"R0000100.rsq");
    const std::u16string next1 = WriteMember(u"R0000101.rsq");
    SetItemValue(context_, rdmLock000InfoBitResolution, 1);
    std::u16string package = u"C:\\export\\R00000Z1.rsb";
    NotifySettingsModules(context_, kModuleEventScenarioQualityLists, package.data());
    // Only the resolution group is locked, so these two files lose just the three resolution lock
    // keys and keep the tray's.
    for (const std::u16string& file : {next0, next1}) {
        for (std::uint16_t gone : {rdmDstResolutionBoth, rdmDstResolutionW, rdmDstResolutionH})
            EXPECT_EQ(Ini(file, Section(), Lock(gone)), u"<absent>");
        EXPECT_EQ(Ini(file, Section(), Lock(dmDefaultSource)), u"1");
    }
    EXPECT_EQ(Ini(first, Section(), Lock(rdmDstResolutionBoth)), u"1");
}

TEST_F(LockedExport, APathThatCannotNameTheFilesTouchesNothing)
{
    SetListCounts(2, 2);
    SetItemValue(context_, rdmLock000InfoBitTray, 1);
    SetItemValue(context_, rdmLock000InfoBitResolution, 1);
    // Each of these four paths makes the quality-file removal return false, even with both counts
    // and both locks set.
    for (const WCHAR* path : {u"", u"1.rsb", u"C:\\x\\R1rsb", u"C:\\x\\Rzz??z1.rsb"}) {
        EXPECT_FALSE(ui::RemoveLockKeysFromQualityFiles(context_, path));
    }
    EXPECT_FALSE(ui::RemoveLockKeysFromPresetFiles(context_, u"1.rsb"));
    EXPECT_FALSE(ui::RemoveLockKeysFromPresetFiles(context_, nullptr));
    // A path of this form is accepted for presets and returns true, unlike the two above.
    EXPECT_TRUE(ui::RemoveLockKeysFromPresetFiles(context_, u"C:\\x\\Q1.rsb"));
}

}  // namespace
}  // namespace vexl::test
