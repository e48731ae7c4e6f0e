// A page of real controls of the window layer whose items are bound to
// settings of the package printer, installed as the context's page table.
// Its dialog procedure hands the controls' notifications and messages to
// the handlers of their control types, as the page engine does.
#pragma once

#include "platform/ui_driver.h"
#include "platform/windows.h"
#include "support/dialog_template.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexl::test {

// The handlers of one control type, as the page engine's behaviour table
// names them.
struct TestHandlers {
    std::uint16_t controlType;
    int (*init)(DriverContext*, PageDesc*, PageItem*);
    void (*refresh)(DriverContext*, PageDesc*, PageItem*);
    int (*notify)(DriverContext*, PageDesc*, PageItem*, WPARAM, LPARAM);
    int (*message)(DriverContext*, PageDesc*, PageItem*, UINT, WPARAM, LPARAM);
};

// One control of the test page: its template item and its binding.
struct TestControl {
    WORD classOrdinal;  // 0x80 button ... 0x85 combo box; 0 with className
    DWORD style;
    SHORT x, y, cx, cy;
    WORD id;
    std::uint16_t controlType;
    std::uint16_t itemId;  // the bound setting; 0 none
    std::u16string text = u"";
    std::u16string className = u"";
};

class ChoicePageTest : public UiContextTest {
protected:
    static constexpr std::uint16_t kTestPageId = 1002;

    void SetUp() override
    {
        UiContextTest::SetUp();
        // The printer has its three one-step tray units: every tray is offered.
        SetItemValue(context_, rdm1StepOptionNum, 3);
        driver_.setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
        driver_.answerMessageBoxesByDefault(true);
        savedPages_ = context_->pageTable;
        current() = this;
    }
    void TearDown() override
    {
        if (dialog_ != nullptr) DestroyWindow(dialog_);
        if (context_ != nullptr) context_->pageTable = savedPages_;
        current() = nullptr;
        UiContextTest::TearDown();
    }

    // Opens the page modeless with the controls, binds each item and runs
    // the init handler of its type, then the refresh.
    HWND OpenPage(const std::vector<TestControl>& controls, const std::vector<TestHandlers>& handlers)
    {
        handlers_ = handlers;
        DialogTemplateWriter writer(WS_CHILD | WS_VISIBLE | DS_SETFONT | DS_CONTROL, 0, 0, 300, 200, u"");
        for (const TestControl& control : controls) {
            if (control.classOrdinal != 0)
                writer.item(control.classOrdinal, WS_CHILD | WS_VISIBLE | control.style, control.x, control.y,
                            control.cx, control.cy, control.id, control.text);
            else
                writer.item(control.className, WS_CHILD | WS_VISIBLE | control.style, control.x, control.y,
                            control.cx, control.cy, control.id, control.text);
        }
        host_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 50, 50, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
        items_.assign(controls.size(), PageItem{});
        for (std::size_t i = 0; i < controls.size(); ++i) {
            PageItem& item = items_[i];
            item.controlId = controls[i].id;
            item.controlType = controls[i].controlType;
            if (controls[i].itemId != 0) {
                item.item = FindItem(context_, controls[i].itemId);
                if (item.item != nullptr) item.symbolKey = item.item->symbolKey;
            }
        }
        page_ = PageDesc{};
        page_.pageId = kTestPageId;
        page_.items = items_.data();
        page_.itemCount = static_cast<std::int16_t>(items_.size());
        pages_ = PageTable{1, &page_};
        context_->pageTable = &pages_;
        context_->currentPageId = static_cast<std::int16_t>(kTestPageId);
        dialog_ = CreateDialogIndirectParamW(nullptr, writer.get(), host_, &ChoicePageTest::PageProc, 0);
        page_.window = dialog_;
        for (PageItem& item : items_) item.window = GetDlgItem(dialog_, item.controlId);
        for (PageItem& item : items_) {
            if (const TestHandlers* h = HandlersOf(item.controlType); h != nullptr && h->init != nullptr)
                h->init(context_, &page_, &item);
        }
        Refresh();
        driver_.pumpUntilIdle();
        return dialog_;
    }

    void Refresh()
    {
        for (PageItem& item : items_) {
            if (const TestHandlers* h = HandlersOf(item.controlType); h != nullptr && h->refresh != nullptr)
                h->refresh(context_, &page_, &item);
        }
    }

    PageItem* Item(WORD id)
    {
        for (PageItem& item : items_) {
            if (item.controlId == id) return &item;
        }
        return nullptr;
    }
    HWND Control(WORD id) { return GetDlgItem(dialog_, id); }

    // Draws one row of the owner-drawn control as the control asks for it:
    // through the handler with a DRAWITEMSTRUCT on a DC of the control.
    using DrawHandler = int (*)(DriverContext*, PageDesc*, PageItem*, UINT, WPARAM, LPARAM);
    int DrawRow(DrawHandler handler, WORD id, UINT row, ULONG_PTR data, RECT area, UINT state = 0,
                UINT action = ODA_DRAWENTIRE)
    {
        const HWND window = Control(id);
        DRAWITEMSTRUCT draw{};
        draw.CtlID = id;
        draw.itemID = row;
        draw.itemAction = action;
        draw.itemState = state;
        draw.hwndItem = window;
        draw.hDC = GetDC(window);
        draw.rcItem = area;
        draw.itemData = data;
        const int answer = handler(context_, &page_, Item(id), WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&draw));
        ReleaseDC(window, draw.hDC);
        return answer;
    }

    const TestHandlers* HandlersOf(std::uint16_t type) const
    {
        for (const TestHandlers& h : handlers_) {
            if (h.controlType == type) return &h;
        }
        return nullptr;
    }

    static ChoicePageTest*& current()
    {
        static ChoicePageTest* test = nullptr;
        return test;
    }

    // WM_COMMAND goes to the notify handler of the control; WM_DRAWITEM,
    // WM_MEASUREITEM and WM_NOTIFY to the message handler of the control
    // they name; WM_CTLCOLORLISTBOX to the list's.
    static INT_PTR PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        ChoicePageTest* test = current();
        if (test == nullptr || test->context_ == nullptr || message == WM_INITDIALOG) return FALSE;
        PageItem* item = nullptr;
        if (message == WM_COMMAND) item = test->Item(LOWORD(wParam));
        if (message == WM_DRAWITEM || message == WM_MEASUREITEM) item = test->Item(static_cast<WORD>(wParam));
        if (message == WM_NOTIFY) item = test->Item(static_cast<WORD>(reinterpret_cast<NMHDR*>(lParam)->idFrom));
        if (message == WM_CTLCOLORLISTBOX) item = test->Item(static_cast<WORD>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
        if (item == nullptr || item->window == nullptr) return FALSE;
        const TestHandlers* h = test->HandlersOf(item->controlType);
        if (h == nullptr) return FALSE;
        ++test->handled_[message];
        if (message == WM_COMMAND && h->notify != nullptr)
            return h->notify(test->context_, &test->page_, item, wParam, lParam);
        if (message != WM_COMMAND && h->message != nullptr) {
            const int answer = h->message(test->context_, &test->page_, item, message, wParam, lParam);
            if (message == WM_CTLCOLORLISTBOX && answer != 0)
                return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
            return answer;
        }
        return FALSE;
    }

    windows::UiDriver driver_;
    HWND host_ = nullptr;
    HWND dialog_ = nullptr;
    PageDesc page_{};
    PageTable pages_{};
    PageTable* savedPages_ = nullptr;
    std::vector<PageItem> items_;
    std::vector<TestHandlers> handlers_;
    std::map<UINT, int> handled_;
};

}  // namespace vexl::test
