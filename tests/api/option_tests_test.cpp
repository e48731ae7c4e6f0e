/*
 * Tests the option checks over a test machine. FontTest builds its machine from a font profile and
 * asks IsFontInstalled about exact, near and unknown face names. OptionTestsTest installs the
 * package's printer through its base fixture, then opens a settings-interface context on it. Its
 * tests rewrite the model or settings INI between calls, or edit a page's first control, and watch
 * the option, stamp, page and control checks change. The context is created after the base SetUp
 * and released before the base TearDown.
 */
#include "api/option_tests.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "platform/win32.h"
#include "support/integration_fixture.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::api {
namespace {

using test::TestMachine;

// The fonts that the FontTest cases are checked against; "Vexl Mincho" is present only in its "@"
// vertical-writing form.
machine::Profile WithFonts()
{
    machine::Profile profile;
    // The 31-character face fills a 32-character Windows face-name buffer with its terminator, so
    // one more character must not be cut down into a match.
    profile.fonts = {
        {u"Vexl Sans", 4, 0, "DejaVuSans"},
        {u"@Vexl Mincho", 4, 128, "DejaVuSans"},
        {u"Vexl Raster", 1, 0, ""},
        {u"Vexl Face With A Name Of 31 Chr", 4, 0, "DejaVuSans"},
    };
    return profile;
}

class FontTest : public ::testing::Test {
protected:
    TestMachine machine_{WithFonts()};
};

// Every case passes a null first argument, so only the face name decides the answer.
TEST_F(FontTest, OnlyTrueTypeFamiliesOfTheExactNameCount)
{
    struct Case {
        const char* face;
        BOOL installed;
    };
    const Case cases[] = {
        {"Vexl Sans", TRUE},
        {"vexl sans", FALSE},     // case counts
        {"Vexl Mincho", FALSE},   // only its vertical-writing family is listed
        {"@Vexl Mincho", FALSE},  // vertical-writing families never match
        {"Vexl Raster", FALSE},   // not TrueType
        {"Vexl Sans Bold", FALSE},
        {"Vexl Face With A Name Of 31 Chr", TRUE},
        {"Vexl Face With A Name Of 31 ChrX", FALSE},  // longer than a face name: not cut to a match
        {"", FALSE},
    };
    // SCOPED_TRACE puts the face on any failure, so a failing case names itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(IsFontInstalled(nullptr, c.face), c.installed);
    }
    // A null face is refused as well as the empty one.
    EXPECT_FALSE(IsFontInstalled(nullptr, nullptr));
}

// ---- tests over the package's printer ----------------------------------------------

class OptionTestsTest : public test::DriverPrinterTest {
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        // Created only after the base SetUp, which installs the printer the context opens.
        context_ = Create(kCallerSettingsInterface);
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override
    {
        // A failed Create leaves context_ null, and TearDown still runs, so the release is
        // guarded.
        if (context_ != nullptr) ReleaseDriverContext(context_, kReleaseDestroy);
        DriverPrinterTest::TearDown();
    }

    // Gives the first control of the page the symbol key of the item's UI
    // entry, as a page that shows the setting would have it.
    void ShowItemOnPage(std::uint16_t item, std::int16_t pageId)
    {
        // The ASSERTs stop before items[0] is touched on a missing page, an empty page or an item
        // without a UI entry.
        PageDesc* page = FindPage(context_, pageId);
        ASSERT_NE(page, nullptr);
        ASSERT_GT(page->itemCount, 0);
        const model::UiEntryRecord entry = ReadContextUiEntry(context_, LookupUiEntry(item, context_));
        ASSERT_NE(entry.symbolKey, 0);
        // The offered checks look for this key on a page's controls; putting it on the first
        // control is enough to make the item offered.
        page->items[0].symbolKey = entry.symbolKey;
    }

    DriverContext* context_ = nullptr;
};

TEST_F(OptionTestsTest, ModelOptionBitsAreReadFromTheModelIniEveryTime)
{
    const std::u16string modelIni = GetModelFilePath(context_);
    EXPECT_EQ(modelIni, std::u16string(test::kDriverFolder) + u"\\TZ16E172.ini");
    EXPECT_EQ(ReadApiOptionBits(context_), 0u);

    // The INI is rewritten between calls and the bits change each time, so each check reads the
    // file afresh.
    machine::WriteFile(modelIni, "[VEXLAPI]\nVEXLAPIFunc1=0x205\n");
    EXPECT_EQ(ReadApiOptionBits(context_), 0x205u);
    EXPECT_TRUE(HasApiOptionWatermark128(context_));
    EXPECT_FALSE(HasApiOptionColorMode255(context_));
    EXPECT_TRUE(HasApiOptionCapability57(context_));
    EXPECT_TRUE(HasApiOption(context_, kApiOptionPageSeparation));

    // With only this value changed, the watermark and colour-mode checks both flip.
    machine::WriteFile(modelIni, "[VEXLAPI]\nVEXLAPIFunc1=2\n");
    EXPECT_FALSE(HasApiOptionWatermark128(context_));
    EXPECT_TRUE(HasApiOptionColorMode255(context_));
}

TEST_F(OptionTestsTest, CurrentStampIsStoredOnlyWithANonEmptyKindValue)
{
    const std::u16string iniPath = GetSettingsIniPath(context_);
    WCHAR section[kIniSectionChars] = {};
    FormatStampSection(section, 256, context_);
    const std::u16string name(section);
    // The section name is copied code unit by code unit into a narrow string so it can go into the
    // INI text.
    const std::string section8(name.begin(), name.end());
    EXPECT_FALSE(IsCurrentStampStored(context_));

    // A kind key with an empty value still counts as no stored stamp.
    machine::WriteFile(iniPath, "[" + section8 + "]\nrdmWmKind=\n");
    EXPECT_FALSE(IsCurrentStampStored(context_));
    machine::WriteFile(iniPath, "[" + section8 + "]\nrdmWmKind=2\n");
    EXPECT_TRUE(IsCurrentStampStored(context_));
}

TEST_F(OptionTestsTest, AnItemIsOfferedWhereAControlCarriesItsEntryAndOptionZeroIsAvailable)
{
    // Nothing is offered before ShowItemOnPage gives a page the item's key.
    EXPECT_FALSE(IsMainItemOffered(context_, dmDuplex));  // no page shows it
    ShowItemOnPage(dmDuplex, 1002);
    EXPECT_TRUE(IsMainItemOffered(context_, dmDuplex));
    EXPECT_TRUE(IsItemOfferedOnPage(context_, dmDuplex, 1002));
    EXPECT_FALSE(IsItemOfferedOnPage(context_, dmDuplex, 1001));
    EXPECT_FALSE(IsItemOfferedOnPage(context_, dmDuplex, 999));
    // rdmLoadShare has no UI entry, so no control can carry a key for it.
    EXPECT_FALSE(IsMainItemOffered(context_, rdmLoadShare));  // no UI entry
}

TEST_F(OptionTestsTest, ControlOptionNeedsAControlWithAConstrainedKey)
{
    // The output unit's picture of the basic page carries a key without constraint record.
    EXPECT_FALSE(IsControlOptionAllowed(context_, 1002, 3203, 1));
    EXPECT_FALSE(IsControlOptionAllowed(context_, 1002, 2038, 0));  // a control without key
    // Page 999 refuses the same control that page 1002 allows.
    EXPECT_FALSE(IsControlOptionAllowed(context_, 999, 2067, 0));
    EXPECT_TRUE(IsControlOptionAllowed(context_, 1002, 2067, 0));
}

}  // namespace
}  // namespace vexl::api
