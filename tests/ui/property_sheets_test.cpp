// The document and device property sheets over the PROPSHEETUI reasons, and
// the document-properties calls with and without a sheet.
#include "ui/sheets/property_sheets.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/store.h"
#include "platform/property_sheets.h"
#include "platform/spooler.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"
#include "ui/sheets/document_properties.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vexl::ui {
namespace {

// The common property sheet library as the sheet functions see it: pages
// are counted, results logged.
struct FakeSheet {
    int pages = 0;
    std::vector<HPROPSHEETPAGE> handles;
    std::vector<LPARAM> results;
};

LONG_PTR FakeComPropSheet(HANDLE sheet, UINT function, LPARAM first, LPARAM second)
{
    auto* fake = static_cast<FakeSheet*>(sheet);
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
        fake->handles.push_back(reinterpret_cast<HPROPSHEETPAGE>(first));
        return ++fake->pages;
    }
    if (function == CPSFUNC_SET_RESULT) fake->results.push_back(second);
    return 1;
}

class PropertySheets : public test::UiPrinterTest {
protected:
    void SetUp() override
    {
        test::UiPrinterTest::SetUp();
        driver_.answerMessageBoxesByDefault(true);
    }
    void TearDown() override
    {
        for (HPROPSHEETPAGE page : sheet_.handles) DestroyPropertySheetPage(page);
        test::UiPrinterTest::TearDown();
    }
    PROPSHEETUI_INFO Info(LPARAM header)
    {
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof(info);
        info.hComPropSheet = &sheet_;
        info.pfnComPropSheet = reinterpret_cast<void*>(&FakeComPropSheet);
        info.lParamInit = header;
        return info;
    }
    DOCUMENTPROPERTYHEADER DocumentHeader(DEVMODEW* out, DEVMODEW* in, DWORD mode)
    {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer_;
        header.pszPrinterName = name_;
        header.pdmIn = in;
        header.pdmOut = out;
        header.fMode = mode;
        return header;
    }
    LONG Reason(PFNPROPSHEETUI function, PROPSHEETUI_INFO& info, WORD reason, LPARAM lParam = 0)
    {
        info.Reason = reason;
        return function(&info, lParam);
    }

    windows::UiDriver driver_;
    FakeSheet sheet_;
    WCHAR name_[8] = u"P1";
};

TEST_F(PropertySheets, SizeQueryAndCopyWithoutAPromptNeedNoSheet)
{
    // With no output DEVMODE and mode 0 the call is only a size query and returns 1236, which is
    // the size of every buffer used in this file.
    EXPECT_EQ(HandleDocumentProperties(nullptr, printer_, name_, nullptr, nullptr, 0), 1236);
    std::vector<std::uint8_t> out(1236, 0xCC);
    // An output buffer with mode 0 still only reports the size: the first byte keeps its 0xCC
    // fill, so nothing was written.
    EXPECT_EQ(HandleDocumentProperties(nullptr, printer_, name_, test::AsDevmode(out), nullptr, 0), 1236);
    EXPECT_EQ(out[0], 0xCC);
    EXPECT_EQ(HandleAdvancedDocumentProperties(nullptr, printer_, name_, nullptr, nullptr), 1236);

    // DM_COPY without DM_PROMPT fills the output from the defaults and returns IDOK without
    // opening any sheet, so no sheet library is involved.
    EXPECT_EQ(HandleDocumentProperties(nullptr, printer_, name_, test::AsDevmode(out), nullptr, DM_COPY), IDOK);
    const std::vector<std::uint8_t> defaults = DefaultDevmode();
    EXPECT_EQ(std::memcmp(out.data() + 220, "VEXL", 4), 0);
    EXPECT_EQ(std::memcmp(out.data() + 276, "RCOMMON", 8), 0);
    EXPECT_EQ(test::AsDevmode(out)->dmPaperSize, reinterpret_cast<const DEVMODEW*>(defaults.data())->dmPaperSize);

    // A DEVMODE handed in with DM_MODIFY comes back with its choices.
    std::vector<std::uint8_t> in = out;
    test::AsDevmode(in)->dmCopies = 7;
    test::AsDevmode(in)->dmOrientation = DMORIENT_LANDSCAPE;
    std::vector<std::uint8_t> back(1236, 0);
    // DM_MODIFY takes the choices from the input DEVMODE, so 7 copies and landscape arrive in
    // back, which started all zero.
    EXPECT_EQ(HandleDocumentProperties(nullptr, printer_, name_, test::AsDevmode(back), test::AsDevmode(in),
                                       DM_MODIFY | DM_COPY),
              IDOK);
    EXPECT_EQ(test::AsDevmode(back)->dmCopies, 7);
    EXPECT_EQ(test::AsDevmode(back)->dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PropertySheets, DocumentSheetWritesOutOnlyWhatWasAccepted)
{
    std::vector<std::uint8_t> out(1236, 0xCC);
    DOCUMENTPROPERTYHEADER header = DocumentHeader(test::AsDevmode(out), nullptr, DM_COPY | DM_PROMPT);
    PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&header));
    // INIT must return 1, attach a driver context to this info block and add pages through the
    // fake's callback.
    ASSERT_EQ(Reason(RunDocumentPropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
    DriverContext* context = GetSheetContext(&info);
    ASSERT_NE(context, nullptr);
    EXPECT_GT(sheet_.pages, 0);
    PROPSHEETUI_INFO_HEADER title{};
    EXPECT_EQ(Reason(RunDocumentPropertySheets, info, PROPSHEETUI_REASON_GET_INFO_HEADER,
                     reinterpret_cast<LPARAM>(&title)),
              1);
    EXPECT_EQ(title.Flags, 6);
    EXPECT_EQ(title.IconID, 64082u);
    // GET_ICON is refused with -1, while the unhandled reason 9 is still answered with 1.
    EXPECT_EQ(Reason(RunDocumentPropertySheets, info, PROPSHEETUI_REASON_GET_ICON), -1);
    EXPECT_EQ(Reason(RunDocumentPropertySheets, info, 9), 1);

    // Cancel: nothing is written and the result is CPSUI_CANCEL.
    SetItemValue(context, dmCopies, 12);
    // Without the accepted flag, DESTROY counts as a cancel: the 0xCC output stays untouched and
    // no result goes through CPSFUNC_SET_RESULT.
    EXPECT_EQ(Reason(RunDocumentPropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_CANCEL));
    EXPECT_EQ(out[0], 0xCC);
    EXPECT_TRUE(sheet_.results.empty());
    // A second DESTROY on the same block fails, so a context lasts only from one INIT to its
    // DESTROY and a new block is needed below.
    EXPECT_EQ(Reason(RunDocumentPropertySheets, info, PROPSHEETUI_REASON_DESTROY), -1);

    // OK: the output DEVMODE carries the store.
    PROPSHEETUI_INFO again = Info(reinterpret_cast<LPARAM>(&header));
    ASSERT_EQ(Reason(RunDocumentPropertySheets, again, PROPSHEETUI_REASON_INIT), 1);
    context = GetSheetContext(&again);
    SetItemValue(context, dmCopies, 12);
    SetItemValue(context, dmOrientation, DMORIENT_LANDSCAPE);
    // Setting accepted stands for OK. Only then does DESTROY copy the store into the output
    // DEVMODE and send result 1 to the sheet.
    context->workArea->pageEngine.accepted = 1;
    EXPECT_EQ(Reason(RunDocumentPropertySheets, again, PROPSHEETUI_REASON_DESTROY), 1);
    EXPECT_EQ(again.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_EQ(sheet_.results, (std::vector<LPARAM>{1}));
    EXPECT_EQ(test::AsDevmode(out)->dmCopies, 12);
    EXPECT_EQ(test::AsDevmode(out)->dmOrientation, DMORIENT_LANDSCAPE);
}

// OK on a read-only sheet stores nothing and still reports OK.
TEST_F(PropertySheets, DeviceSheetStoresOnlyWithPermissionAndReportsOk)
{
    std::uint32_t before = 0;
    // One pass runs read-only and one writable against the shared fake, so results collects one
    // entry per pass.
    for (const WORD flags : {WORD{DPS_NOPERMISSION}, WORD{0}}) {
        DEVICEPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.Flags = flags;
        header.hPrinter = printer_;
        PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(Reason(RunDevicePropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
        DriverContext* context = GetSheetContext(&info);
        ASSERT_NE(context, nullptr);
        // The header's DPS_NOPERMISSION flag shows up as the item rdmNoPermission, 1 or 0.
        EXPECT_EQ(GetItemValue(context, rdmNoPermission), flags == DPS_NOPERMISSION ? 1u : 0u);
        before = GetItemValue(context, rdmSourceOptionTypeLCT1);
        // Flips the tray option so that the accepted sheet has a changed value to store.
        SetItemValue(context, rdmSourceOptionTypeLCT1, before == 0 ? 1 : 0);
        context->workArea->pageEngine.accepted = 1;
        // Resetting the counters per pass makes writes count only the spooler writes of this
        // DESTROY.
        machine::ResetSpoolerCallCounts();
        EXPECT_EQ(Reason(RunDevicePropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
        EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
        const unsigned writes =
            machine::SpoolerCallCount("SetPrinterDataW") + machine::SpoolerCallCount("SetPrinterDataExW");
        if (flags == DPS_NOPERMISSION) {
            EXPECT_EQ(writes, 0u);
        } else {
            EXPECT_GT(writes, 0u);
        }
    }
    // Both passes set result 1, so OK on the read-only sheet is reported just like OK on the
    // writable one.
    EXPECT_EQ(sheet_.results, (std::vector<LPARAM>{1, 1}));
}

TEST_F(PropertySheets, ReasonsWithoutAnInitOrHeaderFail)
{
    // lParamInit 0 means there is no header, so INIT fails with -1; a null info pointer fails the
    // same way.
    PROPSHEETUI_INFO info = Info(0);
    EXPECT_EQ(Reason(RunDocumentPropertySheets, info, PROPSHEETUI_REASON_INIT), -1);
    EXPECT_EQ(RunDevicePropertySheets(nullptr, 0), -1);
    DEVICEPROPERTYHEADER header{};
    header.hPrinter = printer_;
    PROPSHEETUI_INFO device = Info(reinterpret_cast<LPARAM>(&header));
    // DESTROY without an earlier INIT has no context to finish and fails.
    EXPECT_EQ(Reason(RunDevicePropertySheets, device, PROPSHEETUI_REASON_DESTROY), -1);
    EXPECT_EQ(AddDriverPages(nullptr, 1), 0);
}

TEST_F(PropertySheets, WithoutTheSheetLibraryThePromptedCallsFail)
{
    // The machine has no compstui.dll.
    std::vector<std::uint8_t> out(1236, 0);
    // DM_PROMPT needs the sheet, so without the library the call returns -1 instead of falling
    // back to a plain copy.
    EXPECT_EQ(HandleDocumentProperties(nullptr, printer_, name_, test::AsDevmode(out), nullptr, DM_COPY | DM_PROMPT),
              -1);
    EXPECT_EQ(HandleAdvancedDocumentProperties(nullptr, printer_, name_, test::AsDevmode(out), nullptr), 0);
    EXPECT_FALSE(ShowPrinterProperties(nullptr, printer_));
}

}  // namespace
}  // namespace vexl::ui
