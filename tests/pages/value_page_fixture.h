// A page of the value tests: a context over a small description compiled by
// the test, a page 1002 with controls of the test's choosing as real windows
// of the window system, a message table of the test's own, and the test
// driver answering message boxes.
#pragma once

#include "common/core/item_ids.h"
#include "common/core/devmode_services.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/settings_modules.h"
#include "common/model/ui_lookup.h"
#include "model/compiled_fixture.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"
#include "ui/library.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::test {

// Symbols of the test descriptions beside the model database's: the preset
// number, the built-in function and a computed judge item whose evaluations
// the tests count.
inline constexpr std::uint16_t kCountedJudgeItem = 800;
inline constexpr std::uint16_t kFollowUpPage = 1017;
inline constexpr std::uint16_t kFocusControl = 2220;

inline model::test::FixtureNames ValueTestNames()
{
    model::test::FixtureNames names(&model::ModelDatabaseNames());
    names.symbols["T_PRESETNO"] = {rdmPresetNo, 9801};
    names.symbols["T_BUILTIN"] = {wdmBuiltInFunc, 9802};
    names.symbols["T_COUNTED"] = {kCountedJudgeItem, 9803};
    names.messages = {{"T_Warning", 901}, {"T_PrnMethodNote", 902}, {"T_PosterNote", 903}, {"T_Captioned", 904}};
    names.pages = {{"T_FollowUp", kFollowUpPage}, {"T_Page", 1002}};
    names.controls = {{"T_Edit", kFocusControl}};
    return names;
}

// Message keys of the test descriptions: key, text id, caption id.
inline constexpr MessageEntry kValueTestMessages[] = {
    {901, 10050, 0, 0, "T_Warning", 0},
    {902, 10011, 0, 0, "T_PrnMethodNote", 0},
    {903, 12061, 0, 0, "T_PosterNote", 0},
    {904, 10050, 372, 0, "T_Captioned", 0},
};

// A settings module of the test, the only row of the context's table: it
// records the commands and events it gets and answers events as the test says.
struct TestModule {
    std::vector<std::uint16_t> commands;
    std::vector<std::uint32_t> events;
    std::function<void(std::uint32_t event, void* param)> answer;

    static int Command(DriverContext*, std::uint16_t command, void* self)
    {
        static_cast<TestModule*>(self)->commands.push_back(command);
        return 0;
    }
    static int Event(DriverContext*, std::uint32_t event, void* param, void* self)
    {
        auto* module = static_cast<TestModule*>(self);
        module->events.push_back(event);
        if (module->answer) module->answer(event, param);
        return 0;
    }
};

class ValuePageTest : public model::test::CompiledContextTest {
protected:
    static constexpr std::size_t kMaxControls = 16;

    void SetUp() override
    {
        CompiledContextTest::SetUp();
        // The interface library's forms of the common operations, as its process attach puts them.
        ui::UseInterfaceLibraryServices();
        driver_ = std::make_unique<windows::UiDriver>();
        driver_->setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
        context()->messageTable = &messages_;
        page_.pageId = 1002;
        page_.sheetMask = kSheetDocument;
        pageTable_ = {1, &page_};
        context()->pageTable = &pageTable_;
        window_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        page_.window = window_;
    }
    void TearDown() override
    {
        page_.window = nullptr;
        if (context()->workArea->moduleTable == &moduleTable_) context()->workArea->moduleTable = savedModules_;
        DestroyWindow(window_);
        driver_.reset();
        context()->pageTable = nullptr;
        services::ManagePresetSnapshots(context(), nullptr, kSnapshotFreeAll);
        ui::UseCommonServices();
        CompiledContextTest::TearDown();
    }

    void Compile(std::string_view description)
    {
        model::FreeCompiledModel(context()->compiledModel);
        context()->compiledModel = nullptr;
        UseDescription(description, names_);
    }

    // A control of the page bound to the item, made as a child window of
    // the class (none for an empty class).
    PageItem& AddControl(std::uint16_t type, std::uint16_t controlId, std::uint16_t itemId, const WCHAR* windowClass,
                         DWORD style = 0)
    {
        // The page's array stays where it is: the engine keeps pointers into it.
        EXPECT_LT(used_, kMaxControls);
        PageItem& item = items_[used_++];
        page_.items = items_.data();
        page_.itemCount = static_cast<std::int16_t>(used_);
        item.controlType = type;
        item.controlId = controlId;
        item.item = itemId != 0 ? FindItem(nullptr, itemId) : nullptr;
        const BlockOffset entry = itemId != 0 ? FindUiEntry(itemId, context()) : 0;
        item.symbolKey = entry != 0 ? ReadContextUiEntry(context(), entry).symbolKey : 0;
        if (windowClass != nullptr)
            item.window = CreateWindowExW(0, windowClass, u"", WS_CHILD | WS_VISIBLE | style, 10,
                                          10 + 30 * controlId % 240, 200, 24, window_,
                                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)), nullptr, nullptr);
        return item;
    }

    // The context's module table becomes the test module alone.
    TestModule& UseTestModule()
    {
        moduleRow_ = {0, &module_, TestModule::Command, nullptr, TestModule::Event};
        moduleTable_ = {1, &moduleRow_};
        savedModules_ = context()->workArea->moduleTable;
        context()->workArea->moduleTable = &moduleTable_;
        return module_;
    }

    void Set(std::uint16_t itemId, std::uint32_t option) { SetItemOption(context(), itemId, option); }
    std::uint32_t Get(std::uint16_t itemId) { return GetItemOption(context(), itemId); }
    std::u16string ItemText(std::uint16_t itemId)
    {
        WCHAR text[1025] = {};
        GetItemString(context(), FindItem(context(), itemId), text, 1025);
        return text;
    }

    // Takes a deferred alert (0x8001) out of the page's queue; its wParam, or -1.
    WPARAM TakeDeferredAlert()
    {
        MSG message{};
        if (!PeekMessageW(&message, window_, 0x8001, 0x8001, PM_REMOVE)) return static_cast<WPARAM>(-1);
        return message.wParam;
    }

    std::unique_ptr<windows::UiDriver> driver_;
    model::test::FixtureNames names_ = ValueTestNames();
    MessageTable messages_{static_cast<std::int16_t>(std::size(kValueTestMessages)), kValueTestMessages};
    std::vector<PageItem> items_ = std::vector<PageItem>(kMaxControls);
    std::size_t used_ = 0;
    PageDesc page_{};
    PageTable pageTable_{};
    HWND window_ = nullptr;
    TestModule module_;
    SettingsModule moduleRow_{};
    SettingsModuleTable moduleTable_{};
    SettingsModuleTable* savedModules_ = nullptr;
};

}  // namespace vexl::test
