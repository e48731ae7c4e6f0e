// What the device sheet of a printer added with AddPrinterW tells an
// administrator is so, on a machine of each language: the settings lock's
// status says whether the locks are in force, the tray labels of a tray
// unit just installed can be read, and what is changed on the first page
// and closed with OK is there the next time.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kLockButton = 3310;    // 1010's "Settings lock..."
constexpr WORD kTrayLock = 3141;      // 4031's paper source lock
constexpr WORD kStatusButton = 3157;  // 4031's "Status..."
constexpr WORD kStatusText = 3164;    // 4032's status text
constexpr WORD kOptionList = 2164;    // 1011's installed options
constexpr std::uint32_t kTwoTrayKey = 143;
constexpr WORD kTray2Label = 2412;  // 1010's "Tray 2"

struct LanguageCase {
    UiLanguage language;
    const char* name;
    std::u16string nothingLocked;
    std::u16string paperSourceLine;  // the first line with the paper source locked
    std::u16string inForce;
    std::u16string pending;
};

const LanguageCase kLanguages[] = {
    {UiLanguage::US, "us", u"Status: no setting is locked.", u"Paper source: ", u"Status: in force",
     u"Status: not in force yet"},
    {UiLanguage::GM, "gm", u"Status: Keine Einstellung ist gesperrt.", u"Papierzufuhr: ", u"Status: wirksam",
     u"Status: noch nicht wirksam"},
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceSheetTruthRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // The device sheet of the added printer with the person's script; the
    // script closes it.
    void OnDeviceSheet(const std::function<void(HWND frame)>& script)
    {
        bool opened = false;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            opened = true;
            script(frame);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, added_));
        EXPECT_TRUE(opened);
    }

    // In the lock dialog: the status dialog's text.
    std::u16string StatusIn(HWND lock, const std::string& picture)
    {
        std::u16string text;
        ui_.onDialog(4032, [&](HWND status) {
            text = ui_.text(Control(status, kStatusText));
            WritePng(status, picture);
            ui_.pressButton(status, IDOK);
        });
        Click(lock, kStatusButton);
        return text;
    }

    std::string Picture(const std::string& name) const { return name + "-" + GetParam().name; }

    static bool StartsWith(const std::u16string& text, const std::u16string& start)
    {
        return text.compare(0, start.size(), start) == 0;
    }
};

// The status tells what is so: nothing locked (and says just that), a lock
// ticked but not yet kept, and the same lock once the device sheet kept it,
// which the document sheet now greys.
TEST_P(DeviceSheetTruthRoad, TheLockStatusTellsWhetherTheLocksAreInForce)
{
    const LanguageCase& c = GetParam();
    std::u16string before, ticked, kept;
    OnDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        ui_.onDialog(4031, [&](HWND lock) {
            before = StatusIn(lock, Picture("lock-status-none"));
            Click(lock, kTrayLock);
            ticked = StatusIn(lock, Picture("lock-status-pending"));
            ui_.pressButton(lock, IDOK);
        });
        Click(init, kLockButton);
        PressSheetButton(frame, PSBTN_OK);
    });
    OnDeviceSheet([&](HWND frame) {
        ui_.onDialog(4031, [&](HWND lock) {
            kept = StatusIn(lock, Picture("lock-status-in-force"));
            ui_.pressButton(lock, IDCANCEL);
        });
        Click(ShowSheetPage(frame, 1010), kLockButton);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_EQ(before, c.nothingLocked);
    EXPECT_TRUE(StartsWith(ticked, c.paperSourceLine)) << std::string(ticked.begin(), ticked.end());
    EXPECT_NE(ticked.find(c.pending), std::u16string::npos);
    EXPECT_TRUE(StartsWith(kept, c.paperSourceLine));
    EXPECT_NE(kept.find(c.inForce), std::u16string::npos) << std::string(kept.begin(), kept.end());
    EXPECT_EQ(kept.find(c.pending), std::u16string::npos);
}

// A tray unit ticked on the options page shows its tray on the first page
// at once, drawn as the other trays are: its label is enabled.
TEST_P(DeviceSheetTruthRoad, ATrayUnitTickedShowsItsTrayEnabledOnTheFirstPage)
{
    bool shown = false, enabled = false;
    OnDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        EXPECT_FALSE(IsWindowVisible(Control(init, kTray2Label)));
        HWND options = ShowSheetPage(frame, 1011);
        HWND list = Control(options, kOptionList);
        const std::vector<ULONG_PTR> keys = ui_.rowData(list);
        int row = 0;
        while (row < static_cast<int>(keys.size()) && keys[static_cast<std::size_t>(row)] != kTwoTrayKey) ++row;
        ASSERT_LT(row, static_cast<int>(keys.size()));
        RECT area{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
        ui_.click(list, area.left + 4, (area.top + area.bottom) / 2);
        Pump();
        init = ShowSheetPage(frame, 1010);
        shown = IsWindowVisible(Control(init, kTray2Label)) != 0;
        enabled = IsWindowEnabled(Control(init, kTray2Label)) != 0;
        WritePng(frame, Picture("trays-after-tick-1010"));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(enabled);
}

// What the first page offers and the person changes, closed with OK, is
// what the next device sheet shows: the region fit, the printable area and
// the user ID.
TEST_P(DeviceSheetTruthRoad, TheFirstPagesSettingsClosedWithOkAreKept)
{
    constexpr WORD kPrintArea = 2152, kUserId = 2241, kRegionFit = 2877;
    const std::u16string extended = GetParam().language == UiLanguage::GM ? u"Erweitert" : u"Extended";
    OnDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        EXPECT_EQ(SendMessageW(Control(init, kRegionFit), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        Click(init, kRegionFit);
        Select(init, kPrintArea, extended);
        Type(init, kUserId, u"Tanaka");
        PressSheetButton(frame, PSBTN_OK);
    });
    std::u16string area, user;
    LRESULT fit = BST_UNCHECKED;
    OnDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        fit = SendMessageW(Control(init, kRegionFit), BM_GETCHECK, 0, 0);
        area = ui_.text(Control(init, kPrintArea));
        user = ui_.text(Control(init, kUserId));
        WritePng(frame, Picture("first-page-kept-1010"));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_EQ(fit, BST_CHECKED);
    EXPECT_EQ(area, extended);
    EXPECT_EQ(user, u"Tanaka");
}

// The authentication page's switches, ticked and closed with OK, are what
// the next device sheet shows; unticked again, they stay unticked.
TEST_P(DeviceSheetTruthRoad, TheAuthenticationSwitchesClosedWithOkAreKept)
{
    constexpr WORD kAuthenticate = 2989, kSecure = 2990;
    const auto shown = [this](HWND page, WORD id) { return SendMessageW(Control(page, id), BM_GETCHECK, 0, 0); };
    const auto setAndOk = [&](bool on) {
        OnDeviceSheet([&](HWND frame) {
            HWND page = ShowSheetPage(frame, 4019);
            for (const WORD id : {kAuthenticate, kSecure})
                if ((shown(page, id) == BST_CHECKED) != on && IsWindowEnabled(Control(page, id))) Click(page, id);
            PressSheetButton(frame, PSBTN_OK);
        });
    };
    const auto shownNext = [&](const std::string& picture) {
        std::vector<LRESULT> states;
        OnDeviceSheet([&](HWND frame) {
            HWND page = ShowSheetPage(frame, 4019);
            for (const WORD id : {kAuthenticate, kSecure}) states.push_back(shown(page, id));
            WritePng(frame, Picture(picture));
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        return states;
    };
    setAndOk(true);
    EXPECT_EQ(shownNext("authentication-kept-4019"), (std::vector<LRESULT>{BST_CHECKED, BST_CHECKED}));
    setAndOk(false);
    EXPECT_EQ(shownNext("authentication-off-kept-4019"), (std::vector<LRESULT>{BST_UNCHECKED, BST_UNCHECKED}));
}

// What the authentication switches carry is greyed with them: the network
// key goes with either switch, secure authentication and the user's name
// and password (the "Authentication..." button) with the user's switch. A
// key typed and then left without its switch empties where the person sees
// it, and the sheet, ended by its OK button or by Enter, asks for no key and
// keeps what it showed.
TEST_P(DeviceSheetTruthRoad, WhatTheAuthenticationSwitchesCarryIsGreyedWithThem)
{
    constexpr WORD kKey = 2988, kAuthenticate = 2989, kSecure = 2990, kAuthenticationButton = 3313;
    struct Case {
        WORD switchedOff;
        bool byEnter;
        const char* name;
    };
    const Case cases[] = {
        {kSecure, false, "secure-off-ok"},
        {kSecure, true, "secure-off-enter"},
        {kAuthenticate, false, "user-off-ok"},
        {kAuthenticate, true, "user-off-enter"},
    };
    struct Shown {
        bool checked[2];
        bool enabled[4];
        std::u16string key;
        bool operator==(const Shown&) const = default;
    };
    const auto look = [this](HWND page) {
        Shown shown{};
        shown.checked[0] = ui_.checked(Control(page, kAuthenticate));
        shown.checked[1] = ui_.checked(Control(page, kSecure));
        const WORD ids[] = {kKey, kAuthenticate, kSecure, kAuthenticationButton};
        for (int i = 0; i < 4; ++i) shown.enabled[i] = IsWindowEnabled(Control(page, ids[i])) != FALSE;
        shown.key = ui_.text(Control(page, kKey));
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool userOff = c.switchedOff == kAuthenticate;
        const Shown expected{{!userOff, false}, {false, true, !userOff, !userOff}, u""};
        Shown onTheSheet{}, next{};
        bool keyAsked = false;
        ui_.onDialog(4021, [&](HWND retype) {
            keyAsked = true;
            ui_.pressButton(retype, IDCANCEL);
        });
        OnDeviceSheet([&](HWND frame) {
            HWND page = ShowSheetPage(frame, 4019);
            for (const WORD id : {kAuthenticate, kSecure})
                if (!ui_.checked(Control(page, id))) Click(page, id);
            EXPECT_TRUE(IsWindowEnabled(Control(page, kKey)));
            Type(page, kKey, u"net1");
            Click(page, c.switchedOff);
            onTheSheet = look(page);
            WritePng(frame, Picture(std::string("authentication-") + c.name + "-4019"));
            if (c.byEnter) {
                ui_.key(VK_RETURN, true);
                ui_.key(VK_RETURN, false);
                Pump();
            } else {
                PressSheetButton(frame, PSBTN_OK);
            }
        });
        OnDeviceSheet([&](HWND frame) {
            next = look(ShowSheetPage(frame, 4019));
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(onTheSheet == expected);
        EXPECT_TRUE(next == expected);
        EXPECT_FALSE(keyAsked);
    }
}

// Each lock of the lock dialog, kept by the device sheet's OK, greys the
// controls of the document sheet that hold its setting, on every page that
// shows one, and no other lock's.
TEST_P(DeviceSheetTruthRoad, EachLockKeptGreysItsSettingOnTheDocumentSheet)
{
    struct Held {
        WORD pageId, controlId;
    };
    struct Lock {
        WORD box;
        std::vector<Held> held;
    };
    const Lock locks[] = {
        {3141, {{1001, 2007}, {1002, 2007}}},  // paper source
        {3143, {{1001, 2032}, {1002, 2041}}},  // print type
        {3145, {{1001, 2013}, {1002, 2064}}},  // paper type
        {3147, {{1006, 2632}}},                // resolution
        {3149, {{1003, 2084}}},                // pages per sheet
        {3152, {{1003, 2086}}},                // two-sided
        {3153, {{1002, 2044}}},                // colour mode
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(testing::Message() << "lock box " << lock.box);
        OnDeviceSheet([&](HWND frame) {
            ui_.onDialog(4031, [&](HWND dialog) {
                for (const Lock& other : locks)
                    if ((ui_.checked(Control(dialog, other.box)) != 0) != (other.box == lock.box))
                        Click(dialog, other.box);
                ui_.pressButton(dialog, IDOK);
            });
            Click(ShowSheetPage(frame, 1010), kLockButton);
            PressSheetButton(frame, PSBTN_OK);
        });
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunAddedSheet(out, in, [&](HWND frame) {
            for (const Lock& other : locks)
                for (const Held& held : other.held) {
                    HWND control = Control(ShowSheetPage(frame, held.pageId), held.controlId);
                    ASSERT_NE(control, nullptr);
                    if (other.box == lock.box && lock.box == 3143)
                        WritePng(frame, Picture("print-type-locked-" + std::to_string(held.pageId)));
                    EXPECT_EQ(IsWindowEnabled(control) == FALSE, other.box == lock.box)
                        << "page " << held.pageId << ", control " << held.controlId;
                }
            PressSheetButton(frame, PSBTN_CANCEL);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DeviceSheetTruthRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
