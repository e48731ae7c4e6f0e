// The property pages of the package model as the UI resource libraries carry
// them: a dialog template for every page of the page table in both
// languages, every page control in its template as a window of the class its
// type needs, the texts of every option a choice control shows, and rows of
// the page table as the pages are specified.
#include "common/core/modeldb.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"
#include "platform/commctrl.h"
#include "platform/gdi_surface.h"
#include "platform/ui_driver.h"
#include "platform/windows_host.h"
#include "support/integration_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace vexl::test {
namespace {

// The window class and the style bits (mask, value) a control type must have.
struct TypeWindow {
    std::uint16_t type;
    const char16_t* windowClass;
    DWORD styleMask;
    DWORD style;
    DWORD otherStyle = 0xFFFFFFFF;  // a second style the type may have
};
constexpr TypeWindow kTypeWindows[] = {
    {1, u"Static", 0x1F, SS_LEFT},
    {2, u"Static", 0x1F, SS_OWNERDRAW},
    {3, u"Static", 0x1F, SS_ICON},
    {4, u"Button", 0x0F, BS_GROUPBOX},
    {21, u"Button", 0x0E, BS_PUSHBUTTON, BS_OWNERDRAW & 0x0E},  // a push button: default, owner-drawn or not
    {22, u"Button", 0x0F, BS_AUTOCHECKBOX},
    {23, u"ScrollBar", SBS_VERT, SBS_VERT},
    {41, u"Button", 0x0F, BS_AUTORADIOBUTTON},
    {42, u"ListBox", LBS_OWNERDRAWFIXED, 0},
    {43, u"ComboBox", 0x03 | CBS_OWNERDRAWFIXED, CBS_DROPDOWNLIST},
    {47, u"ListBox", LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED},
    {48, u"ComboBox", 0x03 | CBS_OWNERDRAWFIXED, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED},
    {49, u"ListBox", LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED},
    {50, u"ListBox", LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN, LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN},
    {61, u"Edit", ES_MULTILINE, 0, ES_MULTILINE},  // a text edit: one line, or a read-only list of lines
    {63, u"Edit", ES_MULTILINE, 0},
    {84, u"ScrollBar", SBS_VERT, SBS_HORZ},
    {106, u"SysListView32", 0x0003 | LVS_OWNERDRAWFIXED, LVS_REPORT | LVS_OWNERDRAWFIXED},
};

const TypeWindow* FindTypeWindow(std::uint16_t type)
{
    for (const TypeWindow& row : kTypeWindows)
        if (row.type == type) return &row;
    return nullptr;
}

bool IsFileDialog(const PageDesc& page)
{
    return (page.sheetMask & 0x3F00) != 0;
}

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

std::u16string ClassOf(const windows::DialogItem& item)
{
    if (item.windowClass.isOrdinal) return windows::StandardClassName(item.windowClass.id);
    return item.windowClass.name;
}

class PageResourceTest : public BothLanguagesPrinterTest {
protected:

    static bool Template(HMODULE library, int pageId, windows::DialogTemplate& out)
    {
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(pageId), MAKEINTRESOURCEW(5));
        if (found == nullptr) return false;
        const void* data = LockResource(LoadResource(library, found));
        return data != nullptr && windows::ParseDialogTemplate(data, SizeofResource(library, found), out);
    }

    static bool HasString(HMODULE library, std::uint32_t id)
    {
        const WCHAR* text = nullptr;
        return LoadStringW(library, id, reinterpret_cast<WCHAR*>(&text), 0) > 0;
    }

};

// Sheet pages are child dialogs of the sheet; modal pages are popups with a
// caption and their closing buttons; file dialogs carry the classic ids.
TEST_F(PageResourceTest, EveryPageHasATemplateInBothLanguages)
{
    const PageTable* table = GetModelDatabase()->pageTable;
    for (HMODULE library : libraries_) {
        for (int i = 0; i < table->count; ++i) {
            const PageDesc& page = table->pages[i];
            windows::DialogTemplate dialog;
            ASSERT_TRUE(Template(library, page.pageId, dialog)) << page.pageId;
            EXPECT_FALSE(dialog.caption.empty() && page.pageId != 4006) << page.pageId;
            std::set<DWORD> ids;
            for (const windows::DialogItem& item : dialog.items) ids.insert(item.id & 0xFFFF);
            if ((page.sheetMask & (kSheetDocument | kSheetDevice | kSheetGroupEdit | kSheetGroupOwn)) != 0) {
                EXPECT_EQ(dialog.style & (WS_CHILD | DS_CONTROL | WS_POPUP), DWORD{WS_CHILD | DS_CONTROL})
                    << page.pageId;
            } else {
                EXPECT_EQ(dialog.style & (WS_POPUP | WS_CAPTION), DWORD{WS_POPUP | WS_CAPTION}) << page.pageId;
                const std::vector<DWORD> closing = page.pageId == 1028   ? std::vector<DWORD>{6, 7}
                                                   : page.pageId == 1007 ? std::vector<DWORD>{8, 9}  // Close, Help
                                                   : page.pageId == 1020 ? std::vector<DWORD>{1}
                                                   : page.pageId == 4006 ? std::vector<DWORD>{5005}
                                                                         : std::vector<DWORD>{1, 2};
                for (DWORD id : closing) EXPECT_TRUE(ids.count(id)) << page.pageId << " lacks " << id;
            }
            if (IsFileDialog(page)) {
                for (DWORD id : {1152u, 1120u, 1121u, 1136u, 1137u}) EXPECT_TRUE(ids.count(id)) << page.pageId;
                const bool actions = page.pageId == 4002 || page.pageId == 4007;
                for (DWORD id : {5001u, 5002u, 5003u}) EXPECT_EQ(ids.count(id), actions ? 1u : 0u) << page.pageId;
            }
        }
    }
}

// Every page item is a control of its page's template, of its type's class
// and style, and the controls a person reads do not lie on one another.
TEST_F(PageResourceTest, EveryPageItemIsAControlOfItsClass)
{
    const PageTable* table = GetModelDatabase()->pageTable;
    int checked = 0;
    for (HMODULE library : libraries_) {
        for (int i = 0; i < table->count; ++i) {
            const PageDesc& page = table->pages[i];
            windows::DialogTemplate dialog;
            ASSERT_TRUE(Template(library, page.pageId, dialog));
            std::map<DWORD, const windows::DialogItem*> byId;
            for (const windows::DialogItem& item : dialog.items) {
                if ((item.id & 0xFFFF) != 0xFFFF) {
                    EXPECT_TRUE(byId.emplace(item.id & 0xFFFF, &item).second)
                        << "control " << item.id << " twice on " << page.pageId;
                }
            }
            for (int k = 0; k < page.itemCount; ++k) {
                const PageItem& control = page.items[k];
                const TypeWindow* expected = FindTypeWindow(control.controlType);
                ASSERT_NE(expected, nullptr) << "type " << control.controlType;
                auto found = byId.find(control.controlId);
                ASSERT_NE(found, byId.end()) << "control " << control.controlId << " of page " << page.pageId;
                const windows::DialogItem& item = *found->second;
                EXPECT_EQ(Lower(ClassOf(item)), Lower(expected->windowClass))
                    << "control " << control.controlId << " of page " << page.pageId;
                const DWORD style = item.style & expected->styleMask;
                EXPECT_TRUE(style == expected->style || style == expected->otherStyle)
                    << "control " << control.controlId << " of page " << page.pageId;
                ++checked;
            }
            // What a person reads must not be covered: labels, boxes, lists and
            // the closed combo boxes (a combo's template height is its list's).
            // Controls laid at the very same place are alternatives the page
            // shows one of (the size edits of each unit and their labels).
            std::vector<RECT> shown;
            for (const windows::DialogItem& item : dialog.items) {
                const std::u16string windowClass = Lower(ClassOf(item));
                if (windowClass == u"button" && (item.style & 0x0F) == BS_GROUPBOX) continue;
                const int height = windowClass == u"combobox" ? std::min<int>(item.cy, 14) : item.cy;
                RECT r{item.x, item.y, item.x + item.cx, item.y + height};
                for (const RECT& other : shown) {
                    const bool alternative = r.left == other.left && r.top == other.top && r.right == other.right &&
                                             r.bottom == other.bottom;
                    const bool overlap = !alternative && r.left < other.right && other.left < r.right &&
                                         r.top < other.bottom && other.top < r.bottom;
                    EXPECT_FALSE(overlap) << "control " << item.id << " of page " << page.pageId << " covers another";
                }
                shown.push_back(r);
            }
        }
    }
    EXPECT_GT(checked, 2 * 400);
}

// Every option a list, combo, radio button or check list shows is named in
// both languages, and so are the messages of the pages.
TEST_F(PageResourceTest, EveryShownOptionHasAString)
{
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->compiledModel, nullptr);
    const std::set<std::uint16_t> choices = {41, 42, 43, 47, 48, 49};
    std::set<std::uint32_t> shown;
    const PageTable* table = GetModelDatabase()->pageTable;
    for (int i = 0; i < table->count; ++i) {
        const PageDesc& page = table->pages[i];
        for (int k = 0; k < page.itemCount; ++k) {
            const PageItem& control = page.items[k];
            if (!choices.count(control.controlType)) continue;
            if (control.controlType == 41) shown.insert(control.controlId);  // a radio button is its option
            const model::BlockOffset entry = FindUiEntryForSymbol(context, control.symbolKey);
            if (entry == 0) continue;
            const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
            const std::uint16_t kind = record.type & 0xFF;
            if (kind != 1 && kind != 2) continue;  // PickOne and PickSlot list options
            for (model::BlockOffset option = record.options; option != 0;
                 option = model::ReadUiOption(context->compiledModel, option, record.type).next) {
                shown.insert(model::ReadUiOption(context->compiledModel, option, record.type).optionId);
            }
        }
    }
    EXPECT_GT(shown.size(), 40u);
    // Units, custom slots, preset key stems, the buttons' captions, the
    // file dialogs and the messages of the page engine and the feature pages.
    std::vector<std::uint32_t> named = {153, 154, 372, 373, 374, 375, 376, 377, 433, 563, 564, 854, 917, 918, 920,
                                        5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 7001, 10011,
                                        10012, 12061, 10031, 10032, 10043, 10049, 10060, 13187, 13724, 13725};
    for (std::uint32_t id = 109; id <= 134; ++id) named.push_back(id);
    for (std::uint32_t id = 10023; id <= 10028; ++id) named.push_back(id);
    for (std::uint32_t id = 13189; id <= 13196; ++id) named.push_back(id);
    for (int i = 0; i < GetMessageCount(); ++i) named.push_back(GetMessageEntry(i)->stringId);
    shown.insert(named.begin(), named.end());
    for (HMODULE library : libraries_)
        for (std::uint32_t id : shown) EXPECT_TRUE(HasString(library, id)) << "string " << id;
    ReleaseDriverContext(context, kReleaseDestroy);
}

// The bound choice controls whose settings have no option ids and texts of
// their own in the package yet: their lists stay empty until the settings
// get them. A setting that gets its entry leaves this list.
const std::set<std::string> kChoicesAwaitingOptions = {
    "KSD_rdmCopyProtectTileMask", "KSD_wdmPunchType",
};

// The bound choice controls whose rows their pages make themselves: the
// stamp list (one row a stored stamp), the chapter list (one row a chapter)
// and the font combos (one row an installed face).
const std::set<std::string> kChoicesFilledByTheirPages = {
    "KSD_rdmWmID", "KSD_wdmChapterNum", "KSD_wdmCopyProtectFont", "KSD_wdmHFFont", "KSD_wdmWmFont",
};

// Every list, combo and radio button bound to a setting finds the setting's
// entry in the package description, with options to show; a radio button is
// one of them.
TEST_F(PageResourceTest, EveryBoundChoiceControlHasItsOptions)
{
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->compiledModel, nullptr);
    const std::set<std::uint16_t> choices = {41, 42, 43, 47, 48, 50, 106};
    std::set<std::string> missing;
    int checked = 0;
    const PageTable* table = GetModelDatabase()->pageTable;
    for (int i = 0; i < table->count; ++i) {
        const PageDesc& page = table->pages[i];
        for (int k = 0; k < page.itemCount; ++k) {
            const PageItem& control = page.items[k];
            if (control.item == nullptr || !choices.count(control.controlType)) continue;
            const SymbolEntry* symbol = FindSymbolByKey(control.symbolKey);
            ASSERT_NE(symbol, nullptr) << "control " << control.controlId << " of page " << page.pageId;
            const model::BlockOffset entry = FindUiEntryForSymbol(context, control.symbolKey);
            std::set<std::uint16_t> options;
            if (entry != 0) {
                const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
                if ((record.type & 0x03) != 0) {
                    for (model::BlockOffset option = record.options; option != 0;
                         option = model::ReadUiOption(context->compiledModel, option, record.type).next) {
                        options.insert(model::ReadUiOption(context->compiledModel, option, record.type).optionId);
                    }
                }
            }
            if (options.empty()) {
                missing.insert(symbol->name);
                continue;
            }
            ++checked;
            if (control.controlType == 41) {
                EXPECT_TRUE(options.count(control.controlId))
                    << "radio button " << control.controlId << " of page " << page.pageId << " is no option of "
                    << symbol->name;
            }
        }
    }
    EXPECT_GT(checked, 60);
    for (const std::string& name : missing)
        EXPECT_TRUE(kChoicesAwaitingOptions.count(name) || kChoicesFilledByTheirPages.count(name))
            << name << " has no options";
    for (const std::string& name : kChoicesAwaitingOptions)
        EXPECT_TRUE(missing.count(name)) << name << " has its options now";
    for (const std::string& name : kChoicesFilledByTheirPages)
        EXPECT_TRUE(missing.count(name)) << name << " has options of the description beside its page's rows";
    ReleaseDriverContext(context, kReleaseDestroy);
}

// Rows of the page table as the pages are specified.
TEST(PageTable, RowsAsSpecified)
{
    const PageTable* table = GetModelDatabase()->pageTable;
    ASSERT_EQ(table->count, 79);
    const std::int16_t order[] = {1001, 1002, 1003, 1004, 1005, 1006, 1010, 1011, 1009, 1008, 1015, 1007};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(table->pages[i].pageId, order[i]);
    EXPECT_EQ(table->pages[78].pageId, 4034);
    EXPECT_EQ(FindPage(nullptr, 4003)->sheetMask, kSheetFileReference);  // the colour module borrows it with 0x4000
    EXPECT_EQ(FindPage(nullptr, 4009)->sheetMask, kSheetFileSave);
    EXPECT_EQ(FindPage(nullptr, 1003)->sheetMask & kSheetGroupEdit, kSheetGroupEdit);  // the Change sub-sheet

    // The preset manager's list and edits, and the preview of the basic page.
    PageDesc* manager = FindPage(nullptr, 1007);
    EXPECT_EQ(FindPageControl(nullptr, manager, 2139)->controlType, 50);
    EXPECT_EQ(FindPageControl(nullptr, manager, 2145)->item->id, wdmPresetName);
    EXPECT_EQ(FindPageControl(nullptr, manager, 2146)->item->id, wdmPresetComment);
    const PageItem* preview = FindPageControl(nullptr, FindPage(nullptr, 1002), 2039);
    ASSERT_NE(preview, nullptr);
    const auto* watermark = static_cast<const std::uint16_t*>(preview->extraData);
    ASSERT_NE(watermark, nullptr);
    EXPECT_EQ(watermark[0], kExtraWatermark);
    EXPECT_EQ(FindItemByKey(nullptr, watermark[1])->id, wdmWmChar);
    EXPECT_EQ(FindItemByKey(nullptr, watermark[14])->id, wdmWmPage);

    // The print-type combos are rebuilt with class 0x100000; the custom-size
    // spins step their edits; the colour balance buttons step three sliders.
    EXPECT_EQ(FindPageControl(nullptr, FindPage(nullptr, 1002), 2041)->flags, 0x100000u);
    EXPECT_EQ(FindPageControl(nullptr, FindPage(nullptr, 1017), 2221)->linkedControlId, 2220);
    const PageItem* darker = FindPageControl(nullptr, FindPage(nullptr, 1038), 2280);
    const auto* steps = static_cast<const PageStepData*>(darker->extraData);
    ASSERT_EQ(steps->kind, kExtraSteps);
    ASSERT_EQ(steps->count, 3);
    EXPECT_EQ(steps->entries[0].controlId, 2273);
    EXPECT_EQ(steps->entries[0].step, -1);

    // A bound control's symbol binds its item, as the pages bind it.
    for (int i = 0; i < table->count; ++i) {
        for (int k = 0; k < table->pages[i].itemCount; ++k) {
            const PageItem& control = table->pages[i].items[k];
            if (control.item == nullptr) continue;
            const SettingItemDescriptor* bound = FindItemByKey(nullptr, control.symbolKey);
            ASSERT_NE(bound, nullptr) << control.controlId;
            EXPECT_EQ(bound->id, control.item->id) << control.controlId;
        }
    }
}

// Pictures of a few generated pages to look at, in both languages, written
// into the folder VEXL_PAGE_PICTURES names.
TEST_F(PageResourceTest, PicturesOfPages)
{
    const char* folder = std::getenv("VEXL_PAGE_PICTURES");
    if (folder == nullptr) GTEST_SKIP() << "VEXL_PAGE_PICTURES names no folder";
    windows::UiDriver driver;
    struct Picture {
        int library;
        int pageId;
    };
    for (Picture picture : {Picture{0, 1001}, {0, 1002}, {0, 1003}, {0, 1004}, {0, 1011}, {0, 1017}, {0, 1024},
                            {0, 1038}, {0, 4031}, {1, 1002}, {1, 1019}, {1, 1024}}) {
        const int pageId = picture.pageId;
        const std::string name = (picture.library ? "gm" : "us") + std::to_string(pageId) + ".png";
        // A sheet page is a child: it is shown in a frame of its own.
        HWND frame = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 460, nullptr, nullptr,
                                     nullptr, nullptr);
        HWND dialog = CreateDialogParamW(
            libraries_[static_cast<std::size_t>(picture.library)], MAKEINTRESOURCEW(pageId), frame,
            [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
        ASSERT_NE(dialog, nullptr) << pageId;
        ShowWindow(dialog, SW_SHOW);
        driver.pumpUntilIdle();
        EXPECT_TRUE(driver.writePng(dialog, std::filesystem::path(folder) / name));
        DestroyWindow(dialog);
        DestroyWindow(frame);
    }
}

}  // namespace
}  // namespace vexl::test
