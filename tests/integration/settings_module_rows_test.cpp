// The chapter, lock and job-option modules on contexts of the package's
// printer: chapters stored by one context come back in the next, and item
// defaults come from the package description in their stored form.
#include "common/core/devmode_public.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/module_chapters.h"
#include "common/storage/persistence.h"
#include "support/integration_fixture.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

// Fixture over the package's printer whose helper lets a test put keys into the printer's settings
// section before any context that reads them is created.
class SettingsModuleRows : public DriverPrinterTest {
protected:
    // Writes the key under the sanitized printer section name, in the settings ini file that
    // belongs to the context's printer.
    void WritePrinterKey(DriverContext* context, const WCHAR* key, const WCHAR* value)
    {
        std::u16string section = GetPrinterSectionName(context);
        // SanitizeIniSection rewrites the name in place through data(), so the key lands under the
        // section's sanitized form, not its raw name.
        SanitizeIniSection(section.data());
        WriteIniString(section.c_str(), key, value, GetSettingsIniPath(context));
    }
};

// A setup context writes the chapter and tray limits, a first context merges two chapters and
// stores its items, and a second context must read both chapters and their trays back.
TEST_F(SettingsModuleRows, ChaptersStoredByOneContextAreSeenByTheNext)
{
    DriverContext* setup = Create();
    ASSERT_NE(setup, nullptr);
    WritePrinterKey(setup, u"wdmChapterMax", u"8");
    WritePrinterKey(setup, u"wdmChapterTrayMax", u"2");
    // The limit keys are already in the ini file when the next context is created and loads its
    // chapters.
    ReleaseDriverContext(setup, kReleaseDestroy);

    DriverContext* first = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(LoadChapterDataOnce(first));
    ASSERT_EQ(GetItemValue(first, wdmChapterMax), 8u);
    // The kind, tray and print values set here are the ones the next merge records for page 3.
    SetItemValue(first, wdmChapterKind, 0);
    SetItemValue(first, wdmChapterTray, 1);
    SetItemValue(first, wdmChapterPrint, 1);
    const std::int32_t front[] = {3, 0};
    ASSERT_EQ(MergeChapterPages(first, nullptr, front, nullptr), 0);
    SetItemValue(first, wdmChapterTray, 3);
    SetItemValue(first, wdmChapterPrint, 0);
    const std::int32_t back[] = {7, 0};
    ASSERT_EQ(MergeChapterPages(first, nullptr, back, nullptr), 0);
    // Writes the first context's items, chapters included, to the printer's ini data, which is
    // what the second context loads.
    StoreIniItems(printer_, first);
    ReleaseDriverContext(first, kReleaseDestroy);

    DriverContext* second = Create();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(LoadChapterDataOnce(second));
    EXPECT_EQ(GetItemValue(second, wdmChapterNum), 2u);
    // Records come back in merge order: index 0 holds page 3 and index 1 holds page 7.
    const ChapterRecord* page3 = GetChapterRecord(second, 0);
    const ChapterRecord* page7 = GetChapterRecord(second, 1);
    ASSERT_TRUE(page3 && page7);
    EXPECT_EQ(page3->page, 3);
    EXPECT_EQ(page3->tray, 1);
    EXPECT_EQ(page3->print, 1);
    EXPECT_EQ(page7->page, 7);
    EXPECT_EQ(page7->tray, 3);
    // Two trays are in use, listed in the order they were set: tray 1 for page 3, then tray 3 for
    // page 7.
    EXPECT_EQ(GetItemValue(second, wdmChapterTrayNum), 2u);
    EXPECT_EQ(GetItemValue(second, wdmChapterUseTray1), 1u);
    EXPECT_EQ(GetItemValue(second, wdmChapterUseTray2), 3u);
    ReleaseDriverContext(second, kReleaseDestroy);
}

TEST_F(SettingsModuleRows, ItemDefaultsComeFromTheDescriptionInStoredForm)
{
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    // The duplex binding's default, the long edge, is stored as the left
    // binding (3) of a portrait page.
    ItemDefaultEventBlock binding{nullptr, FindItem(context, rdmDuplexType), 77};
    // The block starts at 77, so a value of 3 afterwards shows that the default event rewrote it.
    NotifySettingsModules(context, kModuleEventItemDefault, &binding);
    EXPECT_EQ(binding.value, 3u);
    // The scale's default of 100 likewise replaces the 77 the block starts with.
    ItemDefaultEventBlock scale{nullptr, FindItem(context, dmScale), 77};
    NotifySettingsModules(context, kModuleEventItemDefault, &scale);
    EXPECT_EQ(scale.value, 100u);
    ReleaseDriverContext(context, kReleaseDestroy);
}

}  // namespace
}  // namespace vexl::test
