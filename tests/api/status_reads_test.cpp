// The status reads of the settings interface, on an instance of the package
// printer: sizes and versions of every readable status, the buffer rules,
// and the reads that take input from the caller's structure.
#include "api/descriptors.h"
#include "api/handler_rows.h"
#include "api/status_layouts.h"
#include "api_fixture.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/printer_facts.h"
#include "common/core/unit_conversions.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_chapters.h"
#include "common/storage/persistence.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Fill byte for every test buffer: an offset still holding 0xCC after a read was not written by
// it, and a 32-bit field left alone reads back as 0xCCCCCCCC, as the chapter test checks.
constexpr std::uint8_t kCanary = 0xCC;
// The largest structure read here is 824 bytes, so every 1024-byte canary buffer keeps unused
// bytes past the structure, where a write beyond its size would show.
constexpr std::size_t kBufferBytes = 1024;

// Each test gets its own instance from SetUp, and every read goes through the dispatch with that
// instance; derived fixtures either add to this SetUp or replace it.
class StatusReads : public ApiPrinterTest {
protected:
    void SetUp() override
    {
        ApiPrinterTest::SetUp();
        instance_ = OpenInstance();
        // The tests use instance_ without further checks, so a failed open stops the test here.
        ASSERT_NE(instance_, nullptr);
    }

    static std::vector<std::uint8_t> Canaries() { return std::vector<std::uint8_t>(kBufferBytes, kCanary); }

    // A null out pointer asks only for the size; version 0 asks for the latest version, which the
    // first test shows gives the same bytes as naming the latest version.
    int Read(std::uint32_t id, void* out, std::uint32_t version = 0)
    {
        return api::GetStatusDispatch(instance_, id, out, version);
    }
    // Only meaningful after a read returned -1: it tells which refusal happened, such as a version
    // error or a refused input.
    std::int32_t LastError() { return api::GetApiLastError(instance_); }

    // The bytes a read changed, as offsets.
    static std::vector<std::size_t> Touched(const std::vector<std::uint8_t>& buffer)
    {
        // A byte the read wrote with the value 0xCC itself is not counted as touched.
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < buffer.size(); ++i)
            if (buffer[i] != kCanary) offsets.push_back(i);
        return offsets;
    }

    // Canaries with the input fields of the statuses that read some: the
    // version selector of status 50, the chapter count only of status 67,
    // the first tray the model offers for status 63.
    std::vector<std::uint8_t> Prepared(std::uint32_t id)
    {
        // Starts from canaries, so every byte this does not set still shows whether the read wrote
        // it.
        std::vector<std::uint8_t> bytes = Canaries();
        // Status 50 reads its selector from +4; with a canary there it would get an arbitrary
        // selector.
        if (id == VEXLDRV_STATUS_SELECTORS) api::PutStatusU32(bytes.data(), 4, VEXL_DRIVER_INFO_VERSIONS);
        // Zero at +16 asks for the count alone, which even an instance with no chapters accepts,
        // whereas a canary there would be refused.
        if (id == VEXLDRV_STATUS_CHAPTERS) api::PutStatusU32(bytes.data(), 16, 0);
        if (id == VEXLDRV_STATUS_TRAY_INFORMATION) {
            std::uint32_t trays[64] = {};
            // The null query returns the tray count first, and the list goes into the 64-entry
            // array only when that count fits. A result that is negative as an int fails the
            // second test, and when no tray is offered +4 keeps its canaries and the read may be
            // refused.
            if (api::DispatchCapability(instance_, 2, nullptr) <= 64 &&
                static_cast<int>(api::DispatchCapability(instance_, 2, trays)) > 0)
                api::PutStatusU32(bytes.data(), 4, trays[0]);
        }
        return bytes;
    }
    // The offsets a read changed.
    static std::vector<std::size_t> Changed(const std::vector<std::uint8_t>& before,
                                            const std::vector<std::uint8_t>& after)
    {
        // Unlike Touched, this compares against the prepared bytes, so input fields the read
        // leaves as given are not counted as written. It assumes both buffers have the same
        // length.
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) offsets.push_back(i);
        return offsets;
    }

    // Set by SetUp; StatusReadsUnderApi13 opens it with API 13 instead.
    DriverContext* instance_ = nullptr;
};

// Every readable status: a size query answers the size of the filled
// structure, version 0 is the latest, and no version is written past its size.
TEST_F(StatusReads, EveryStatusAnswersItsSizeAndStaysWithinItsVersion)
{
    // Counts the statuses actually filled, so the check at the end fails if most reads are
    // skipped.
    int filled = 0;
    for (const api::StatusReadRow& row : api::StatusReadRows()) {
        const api::ApiDescriptor* record = api::FindStatusDescriptor(row.id);
        // A status is tested only when its descriptor exists, the descriptor is enabled, and the
        // API reports its id enabled.
        if (record == nullptr || !record->enabled || !api::IsApiIdEnabled(api::kApiKindStatus, row.id)) continue;
        SCOPED_TRACE(testing::Message() << "status " << row.id);
        // Versions run from 1 to versionCount, so the count is also the number of the latest
        // version.
        const std::uint32_t latest = record->versionCount;

        const int size = Read(row.id, nullptr);
        std::vector<std::uint8_t> latestBytes = Prepared(row.id);
        // Uses the same prepared input as the size query, so a read that depends on input is
        // comparable.
        const int result = Read(row.id, latestBytes.data(), 0);
        if (result == -1) continue;  // a read the package model does not serve
        ++filled;
        EXPECT_EQ(result, size);
        // The version field at +0 holds the version actually written, so a version 0 read stores
        // the latest number there, not 0.
        EXPECT_EQ(api::GetStatusU32(latestBytes.data(), 0), latest);

        std::vector<std::uint8_t> asLatest = Prepared(row.id);
        EXPECT_EQ(Read(row.id, asLatest.data(), latest), size);
        // Naming the latest version explicitly must give byte-for-byte the same structure as
        // asking for version 0.
        EXPECT_EQ(asLatest, latestBytes);

        for (std::uint32_t version = 1; version <= latest; ++version) {
            SCOPED_TRACE(testing::Message() << "version " << version);
            // Each older version has its own size, and the bytes it writes must stay below that
            // size.
            const int versionSize = Read(row.id, nullptr, version);
            const std::vector<std::uint8_t> before = Prepared(row.id);
            std::vector<std::uint8_t> bytes = before;
            const int versionResult = Read(row.id, bytes.data(), version);
            // A version this instance refuses is skipped, the same way a status the model does not
            // serve is skipped.
            if (versionResult == -1) continue;
            EXPECT_EQ(versionResult, versionSize);
            const std::vector<std::size_t> touched = Changed(before, bytes);
            // At least the version field at +0 changes; the ASSERT also ends the loop before
            // touched.back() could be taken on an empty list.
            ASSERT_FALSE(touched.empty());
            // For example, job information at version 1 has size 392, so no byte from offset 392
            // onward may change.
            EXPECT_LT(touched.back(), static_cast<std::size_t>(versionSize));
        }
    }
    // A floor on the number of statuses filled, so a dispatch that refused nearly everything would
    // not pass silently.
    EXPECT_GT(filled, 40);
}

TEST_F(StatusReads, AVersionAboveTheLatestIsRefusedAndLeavesTheBufferAlone)
{
    // The descriptor pointer is dereferenced without a check, so each of these four ids must have
    // a descriptor.
    for (std::uint32_t id : {2u, 10u, 16u, 63u}) {
        SCOPED_TRACE(id);
        const std::uint32_t latest = api::FindStatusDescriptor(id)->versionCount;
        std::vector<std::uint8_t> bytes = Canaries();
        EXPECT_EQ(Read(id, bytes.data(), latest + 1), -1);
        EXPECT_EQ(LastError(), api::kApiErrorVersion);
        // The refusal happens before anything is written: all 1024 canaries stay.
        EXPECT_TRUE(Touched(bytes).empty());
    }
}

TEST_F(StatusReads, SingleValueStatusesWriteOnlyTheirFields)
{
    SetItemValue(instance_, dmDefaultSource, 7);
    std::vector<std::uint8_t> bytes = Canaries();
    // The structure is 32 bytes, but only the version at +0..3 and the value at +4..7 are written;
    // the other 24 bytes keep their canaries.
    ASSERT_EQ(Read(VEXLDRV_STATUS_PAPER_SOURCE, bytes.data()), 32);
    EXPECT_EQ(Touched(bytes), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(api::GetStatusU32(bytes.data(), 4), 7u);
}

TEST_F(StatusReads, WatermarkSelectionCountsFromOneButKeepsTheWorkingStamp)
{
    struct Case {
        std::uint32_t stored, read;
    };
    // Stored values below 256 read back one higher (0 gives 1, 4 gives 5), while 256 reads back
    // unchanged.
    for (const Case& c : {Case{0, 1}, Case{4, 5}, Case{256, 256}}) {
        SetItemValue(instance_, rdmWmID, c.stored);
        VEXL_STATUS_VALUE value{};
        ASSERT_EQ(Read(VEXLDRV_STATUS_WATERMARK_SELECT, &value), 32);
        EXPECT_EQ(value.values[0], c.read) << c.stored;
    }
}

TEST_F(StatusReads, OutputPaperOfThePrintFreeSizeNeedsTheSecondVersion)
{
    SetItemValue(instance_, rdmOutPaperSize, 448);
    VEXL_STATUS_VALUE value{};
    // The refusal comes from the stored value 448, not from the version number alone: version 1
    // cannot express this size, so the read fails with a version error.
    EXPECT_EQ(Read(VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, &value, 1), -1);
    EXPECT_EQ(LastError(), api::kApiErrorVersion);
    EXPECT_EQ(Read(VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, &value, 2), 32);
    // The version field echoes the version asked for, not the latest.
    EXPECT_EQ(value.version, 2u);
    EXPECT_EQ(value.values[0], 448u);
}

// Job information: the texts of each version in their own fields; a text too
// long for its field leaves the field empty.
TEST_F(StatusReads, JobInformationTextsByVersion)
{
    SetItemValue(instance_, rdmPrnMethod, 3);
    SetItemString(instance_, FindItem(instance_, rdmUserID), u"USER1");
    SetItemString(instance_, FindItem(instance_, rdmStoredPassword), u"123456");
    SetItemString(instance_, FindItem(instance_, rdmDocumentName), u"Report");
    SetItemString(instance_, FindItem(instance_, rdmOwnerName), u"Owner");
    // 9 + 290 + 4 = 303 characters, which is more than the overlay field holds.
    const std::u16string longPath = u"C:\\Forms\\" + std::u16string(290, u'x') + u".rpo";
    SetItemString(instance_, FindItem(instance_, wdmOvlPath), longPath.c_str());
    SetItemValue(instance_, rdmSharedPrnData, 1);
    // The read takes the print method and the shared flag from the settings
    // INI, where the instance's start (its document properties) left them.
    for (std::uint16_t id : {rdmPrnMethod, rdmSharedPrnData})
        ASSERT_TRUE(StoreItemToIni(instance_, FindItem(instance_, id), GetSettingsIniPath(instance_), nullptr));

    struct Case {
        std::uint32_t version;
        int size;
        std::uint32_t mask;
    };
    // Each version has its own size and field mask; fields present in several versions must read
    // the same texts in each.
    const Case cases[] = {{1, 392, 0x7F}, {2, 408, 0x1F9}, {3, 484, 0x7FF9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        VEXL_STATUS_JOB_INFO job;
        // Canaries let the version checks below tell which fields a version leaves unwritten.
        std::memset(&job, kCanary, sizeof job);
        ASSERT_EQ(Read(VEXLDRV_STATUS_JOB_INFORMATION, &job, c.version), c.size);
        EXPECT_EQ(job.printMethod, 3u);
        EXPECT_EQ(job.fieldMask, c.mask);
        EXPECT_STREQ(job.userId, "USER1");
        EXPECT_STREQ(job.documentName, "Report");
        EXPECT_STREQ(job.ownerName, "Owner");
        EXPECT_STREQ(job.overlayPath, "");  // longer than its field
        if (c.version == 1) {
            EXPECT_STREQ(job.storedPassword4, "");  // six characters do not fit four
        } else {
            EXPECT_EQ(static_cast<std::uint8_t>(job.storedPassword4[0]), kCanary);  // a field of version 1 only
            EXPECT_STREQ(job.storedPassword, "123456");
        }
        if (c.version == 3) {
            EXPECT_STREQ(job.documentName10, "Report");
            EXPECT_STREQ(job.storedPassword9, "123456");
            EXPECT_EQ(job.sharedPrintData, 1u);
        }
    }
}

TEST_F(StatusReads, PaperSizeOfTheFreeSizePaper)
{
    // Paper size 256 is the free size; the width and length fields and the free-size fields are
    // given different values so the read shows which ones it took.
    SetItemValue(instance_, dmPaperSize, 256);
    SetItemValue(instance_, dmPaperWidth, 1000);
    SetItemValue(instance_, dmPaperLength, 2000);
    SetItemValue(instance_, rdmPaperFreeSizeWidth, 24000);  // 1,200 dpi dots: 508 mm
    SetItemValue(instance_, rdmPaperFreeSizeLength, 48000);
    SetItemValue(instance_, rdmPaperFreeSizeOrient, 2);

    struct Case {
        std::uint32_t shortOver;
        std::uint32_t version;
        std::uint32_t width, length, orientation;
    };
    // When shortOver is set, these display sizes of the free-size items are the expected width and
    // length; the conversion used is whatever GetItemDisplaySize applies.
    const std::uint32_t wide = static_cast<std::uint32_t>(GetItemDisplaySize(instance_, rdmPaperFreeSizeWidth, 0));
    const std::uint32_t longer = static_cast<std::uint32_t>(GetItemDisplaySize(instance_, rdmPaperFreeSizeLength, 0));
    // With shortOver 0, the paper width and length fields are used; version 1 writes 0 for
    // orientation, and version 2 writes the stored orientation, 2. With shortOver 1, the free-size
    // fields are used instead.
    const Case cases[] = {
        {0, 1, 1000, 2000, 0},
        {0, 2, 1000, 2000, 2},
        {1, 2, wide, longer, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shortOver << " " << c.version);
        SetItemValue(instance_, rdmFuncSelectFreeShortOver, c.shortOver);
        VEXL_STATUS_VALUE paper;
        // Canaries make a skipped orientation field detectable: version 1 must write 0 there, not
        // leave it untouched.
        std::memset(&paper, kCanary, sizeof paper);
        ASSERT_EQ(Read(VEXLDRV_STATUS_PAPER_SIZE, &paper, c.version), 32);
        EXPECT_EQ(paper.values[0], 256u);
        EXPECT_EQ(paper.values[1], c.width);
        EXPECT_EQ(paper.values[2], c.length);
        EXPECT_EQ(paper.values[3], c.orientation);
    }
    // 48000 is twice 24000, so if the conversion is proportional the displayed length is twice the
    // displayed width.
    EXPECT_EQ(longer, 2 * wide);
}

TEST_F(StatusReads, DriverInformationVersionsAndUnknownSelectors)
{
    VEXL_STATUS_DRIVER_INFO info;
    std::memset(&info, kCanary, sizeof info);
    // The selector at +4 decides what the fixed 300-byte structure holds.
    info.selector = VEXL_DRIVER_INFO_VERSIONS;
    ASSERT_EQ(Read(VEXLDRV_STATUS_SELECTORS, &info), 300);
    EXPECT_STREQ(info.u.text, "7.60");
    EXPECT_STREQ(info.secondText, "6.634");

    std::vector<std::uint8_t> bytes = Canaries();
    // Selector 5 is not known, yet the read still succeeds with size 300 instead of being refused.
    api::PutStatusU32(bytes.data(), 4, 5);
    const std::vector<std::uint8_t> before = bytes;
    ASSERT_EQ(Read(VEXLDRV_STATUS_SELECTORS, bytes.data()), 300);
    // The version field is the only byte range expected to change, so it is reset to canaries
    // before comparing the rest.
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = kCanary;
    EXPECT_EQ(bytes, before);  // only +0
}

TEST_F(StatusReads, UserCodeSelectorCopiesTheCodeWithItsTerminator)
{
    SetItemString(instance_, FindItem(instance_, rdmUserCode), u"1234");
    VEXL_STATUS_DRIVER_INFO info;
    std::memset(&info, kCanary, sizeof info);
    info.selector = VEXL_DRIVER_INFO_USER_CODE;
    ASSERT_EQ(Read(VEXLDRV_STATUS_SELECTORS, &info), 300);
    EXPECT_STREQ(info.secondText, "1234");
    // Four characters and the terminator fill indexes 0 to 4; index 5 keeps its canary, so exactly
    // length plus one bytes are copied, without padding the field.
    EXPECT_EQ(static_cast<std::uint8_t>(info.secondText[5]), kCanary);
    EXPECT_LE(info.u.list.value, 1u);
}

// The sequence mark field holds 20 characters and its terminator, however
// long the stored mark is.
TEST_F(StatusReads, SequenceMarkIsAlwaysTerminated)
{
    // 21 characters plus the terminator, one character more than the field holds.
    const char mark[] = "ABCDEFGHIJKLMNOPQRSTU";
    SetItemBytes(instance_, rdmSeqmark, mark, sizeof mark);
    std::vector<std::uint8_t> bytes = Canaries();
    api::PutStatusU32(bytes.data(), 4, VEXL_DRIVER_INFO_SEQUENCE_MARK);
    ASSERT_EQ(Read(VEXLDRV_STATUS_SELECTORS, bytes.data()), 300);
    // The field starts at +40; 20 characters fill +40 to +59 and the terminator is at +60.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 40), "ABCDEFGHIJKLMNOPQRST");
    // Nothing is written past the terminator.
    EXPECT_EQ(bytes[61], kCanary);
}

TEST_F(StatusReads, FinishingListChecksItsPassFlag)
{
    VEXL_STATUS_DRIVER_INFO info{};
    info.selector = VEXL_DRIVER_INFO_FINISHING_LIST;
    // In the list variant, value is a pass flag: 2 is refused, while 1 below is the fill pass.
    info.u.list.value = 2;
    EXPECT_EQ(Read(VEXLDRV_STATUS_SELECTORS, &info), -1);
    EXPECT_EQ(LastError(), api::kApiErrorRefused);

    // The model's PJL table offers no finishing texts: the fill pass writes nothing.
    char list[16];
    std::memset(list, kCanary, sizeof list);
    info.u.list.value = 1;
    info.u.list.listSize = sizeof list;
    // The caller's buffer is passed by address in an integer field, along with its size.
    info.u.list.listAddress = reinterpret_cast<std::uintptr_t>(list);
    EXPECT_EQ(Read(VEXLDRV_STATUS_SELECTORS, &info), 300);
    EXPECT_EQ(static_cast<std::uint8_t>(list[0]), kCanary);
    // When the fill pass writes nothing, the reported list size stays the size the caller gave.
    EXPECT_EQ(info.u.list.listSize, sizeof list);
}

// The watermark status reads the working stamp as stored, inside a snapshot.
TEST_F(StatusReads, WatermarkReadsTheStoredWorkingStamp)
{
    // The instance stores its working stamp when it opens; without it there is nothing to read.
    WCHAR section[kIniSectionChars] = {};
    // Passing a null key and null value clears the working stamp's section, so the read finds no
    // stamp stored.
    FormatStampSection(section, kWorkingStampSlot, instance_);
    WriteIniString(section, nullptr, nullptr, GetSettingsIniPath(instance_));
    VEXL_STATUS_WATERMARK mark{};
    EXPECT_EQ(Read(VEXLDRV_STATUS_WATERMARK, &mark), -1);
    EXPECT_EQ(LastError(), api::kApiErrorStampNotStored);

    SetItemValue(instance_, rdmWmKind, 1);
    SetItemString(instance_, FindItem(instance_, wdmWmChar), u"DRAFT");
    SetItemString(instance_, FindItem(instance_, wdmWmFontName), u"Vexl Sans");
    SetItemValue(instance_, wdmWmFontPoint, 72);
    SetItemValue(instance_, wdmWmAngle, 45);
    // Saves the DRAFT stamp into the working slot; the live settings are then changed so the read
    // can show it uses the saved stamp, not the live one.
    SaveStampSlot(instance_, kWorkingStampSlot);
    SetItemValue(instance_, rdmWmKind, 2);
    SetItemString(instance_, FindItem(instance_, wdmWmChar), u"OTHER");
    // Recorded to check that the read's snapshot puts the selection back afterwards.
    const std::uint32_t stamp = GetItemValue(instance_, rdmWmID);

    std::memset(&mark, kCanary, sizeof mark);
    // 420 bytes is the size of version 3, which is the latest version here.
    ASSERT_EQ(Read(VEXLDRV_STATUS_WATERMARK, &mark), 420);
    EXPECT_EQ(mark.version, 3u);
    EXPECT_EQ(mark.kind, 1u);
    EXPECT_EQ(mark.size, 72u);
    EXPECT_EQ(mark.angle, 45u);
    EXPECT_STREQ(mark.text, "DRAFT");
    EXPECT_STREQ(mark.fontName, "Vexl Sans");
    EXPECT_EQ(mark.image[0], '\0');
    EXPECT_EQ(mark.linePitch, 0u);  // the tile fields belong to kind 128

    // The instance's own settings are as they were.
    EXPECT_EQ(GetItemValue(instance_, rdmWmKind), 2u);
    EXPECT_EQ(GetItemValue(instance_, rdmWmID), stamp);
    WCHAR text[64] = {};
    GetItemString(instance_, FindItem(instance_, wdmWmChar), text, 64);
    EXPECT_EQ(std::u16string(text), u"OTHER");
}

TEST_F(StatusReads, WatermarkOfKind128HasNoFirstVersion)
{
    // For kind 128, version 1 is refused with a version error, while version 2, 412 bytes, serves
    // it.
    SetItemValue(instance_, rdmWmKind, 128);
    SaveStampSlot(instance_, kWorkingStampSlot);
    std::vector<std::uint8_t> bytes = Canaries();
    EXPECT_EQ(Read(VEXLDRV_STATUS_WATERMARK, bytes.data(), 1), -1);
    EXPECT_EQ(LastError(), api::kApiErrorVersion);
    EXPECT_TRUE(Touched(bytes).empty());
    EXPECT_EQ(Read(VEXLDRV_STATUS_WATERMARK, bytes.data(), 2), 412);
    // The kind is at +4, just after the version field.
    EXPECT_EQ(api::GetStatusU32(bytes.data(), 4), 128u);
}

class PresetFileReads : public StatusReads {
protected:
    // Builds the section line a preset file needs; each UTF-16 unit of the sanitised name becomes
    // one char, and lines end in CRLF.
    std::string SectionHeader()
    {
        std::u16string section = GetPrinterSectionName(instance_);
        SanitizeIniSection(section.data());
        return "[" + std::string(section.begin(), section.end()) + "]\r\n";
    }
    std::string FileHeader()
    {
        // Header values come from the model record and the language item of this instance; the
        // file in RefusedPathsAndHeaders, with only RstVersion=1, is refused with
        // kApiErrorPresetLoad.
        return "RstVersion=" + std::to_string(instance_->modelRecord->privateVersion) +
               "\r\nRstMachine=" + std::to_string(instance_->modelRecord->machineFamily) +
               "\r\nRstLanguage=" + std::to_string(GetItemValue(instance_, rdmLanguageID)) + "\r\n";
    }
    int ReadPreset(const char* path, VEXL_STATUS_PRESET* preset)
    {
        // Zeroing makes the name start empty, so a refused read leaves name[0] as 0; the path must
        // fit its field, because strcpy does not check the length.
        std::memset(preset, 0, sizeof *preset);
        std::strcpy(preset->path, path);
        return Read(VEXLDRV_STATUS_PRESET_FILE, preset);
    }
};

TEST_F(PresetFileReads, NameAndCommentComeFromTheFileWithLineBreaks)
{
    // The escaped \n in the comment is the two characters backslash and n in the file; the read
    // turns them into CRLF.
    machine::WriteFile(u"C:\\_vexl\\Office.rst", SectionHeader() + FileHeader() +
                                                     "wdmPresetName=Weekly report\r\n"
                                                     "wdmPresetComment=first\\nsecond\r\n"
                                                     "rdmScaleType=3\r\n");
    SetItemValue(instance_, rdmScaleType, 0);
    VEXL_STATUS_PRESET preset;
    ASSERT_EQ(ReadPreset("C:\\_vexl\\Office.rst", &preset), 824);
    EXPECT_STREQ(preset.name, "Weekly report");
    EXPECT_STREQ(preset.comment, "first\r\nsecond");
    EXPECT_EQ(GetItemValue(instance_, rdmScaleType), 0u);  // the load happened in a snapshot
}

TEST_F(PresetFileReads, RefusedPathsAndHeaders)
{
    // The header has a version line but no machine or language line.
    machine::WriteFile(u"C:\\_vexl\\Other.rst", SectionHeader() + "RstVersion=1\r\nwdmPresetName=X\r\n");
    struct Case {
        const char* path;
        std::int32_t code;
    };
    // The first three cases fail on the path itself (relative, missing, empty) with
    // kApiErrorBadFile; only an existing file with a bad header gets kApiErrorPresetLoad.
    const Case cases[] = {
        {"Office.rst", api::kApiErrorBadFile},
        {"C:\\_vexl\\Missing.rst", api::kApiErrorBadFile},
        {"", api::kApiErrorBadFile},
        {"C:\\_vexl\\Other.rst", api::kApiErrorPresetLoad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VEXL_STATUS_PRESET preset;
        EXPECT_EQ(ReadPreset(c.path, &preset), -1);
        EXPECT_EQ(LastError(), c.code);
        EXPECT_EQ(preset.name[0], '\0');
    }

    // A path field without a terminator is never read past the field.
    std::vector<std::uint8_t> bytes(sizeof(VEXL_STATUS_PRESET), 'C');
    // Every byte, the path field included, is 'C', so the path has no terminator; it is refused as
    // a bad file.
    EXPECT_EQ(Read(VEXLDRV_STATUS_PRESET_FILE, bytes.data()), -1);
    EXPECT_EQ(LastError(), api::kApiErrorBadFile);
}

TEST_F(StatusReads, ChapterIndexAboveTheCountIsRefused)
{
    // With no chapters, index 1 is above the count and is refused, while index 0 still reads the
    // 40-byte structure with count 0.
    SetItemValue(instance_, wdmChapterNum, 0);
    VEXL_STATUS_CHAPTERS chapters{};
    chapters.index = 1;
    EXPECT_EQ(Read(VEXLDRV_STATUS_CHAPTERS, &chapters), -1);
    EXPECT_EQ(LastError(), api::kApiErrorRefused);
    chapters.index = 0;
    EXPECT_EQ(Read(VEXLDRV_STATUS_CHAPTERS, &chapters), 40);
    EXPECT_EQ(chapters.count, 0u);
}

TEST_F(StatusReads, ChapterRecordsComeFromTheSettingsIni)
{
    SetItemValue(instance_, rdmFuncSelectChapter, 1);
    SetItemValue(instance_, wdmChapterNum, 2);
    const WCHAR* section = GetPrinterSectionName(instance_);
    const WCHAR* ini = GetSettingsIniPath(instance_);
    // Chapter 2's record keys all end in 2; the page range 5-9 supplies the start page 5 and the
    // end page 9.
    WriteIniString(section, u"wdmChapterPage2", u"5", ini);
    WriteIniString(section, u"wdmChapterKind2", u"3", ini);
    WriteIniString(section, u"wdmChapterTray2", u"1", ini);
    WriteIniString(section, u"wdmChapterPrint2", u"0", ini);
    WriteIniString(section, u"wdmChapterPageRange2", u"5-9", ini);
    // The instance's list is the one each read stores back: it takes the file's.
    WriteIniString(section, u"wdmChapterPage1", u"2", ini);
    // Reloads the list from the INI so the instance's list matches the file before reading.
    ASSERT_EQ(LoadChapterList(instance_, nullptr), 2);

    VEXL_STATUS_CHAPTERS chapters;
    std::memset(&chapters, kCanary, sizeof chapters);
    chapters.index = 2;
    // Version 1 is 36 bytes, four fewer than version 2, and leaves endPage unwritten.
    ASSERT_EQ(Read(VEXLDRV_STATUS_CHAPTERS, &chapters, 1), 36);
    EXPECT_EQ(chapters.chapterSwitch, 1u);
    EXPECT_EQ(chapters.count, GetItemValue(instance_, wdmChapterNum));
    EXPECT_EQ(chapters.operation, 0xCCCCCCCCu);  // written by applications only
    EXPECT_EQ(chapters.startPage, 5u);
    EXPECT_EQ(chapters.kind, 3u);
    EXPECT_EQ(chapters.tray, 1u);
    EXPECT_EQ(chapters.endPage, 0xCCCCCCCCu);  // not in version 1

    // Version 2, 40 bytes, adds the end page taken from the range 5-9.
    ASSERT_EQ(Read(VEXLDRV_STATUS_CHAPTERS, &chapters, 2), 40);
    EXPECT_EQ(chapters.endPage, 9u);
}

class PresetByNumber : public StatusReads {
protected:
    void SetUp() override
    {
        StatusReads::SetUp();
        std::u16string section = GetPrinterSectionName(instance_);
        SanitizeIniSection(section.data());
        const WCHAR* ini = GetSettingsIniPath(instance_);
        // Count 2 allows numbers 1 and 2; preset 1 has no comment key, so its comment reads empty.
        WriteIniString(section.c_str(), u"Count", u"2", ini);
        WriteIniString(section.c_str(), u"PresetList0Name", u"Alpha", ini);
        WriteIniString(section.c_str(), u"PresetList0Comment", u"one\\ntwo", ini);
        WriteIniString(section.c_str(), u"PresetList1Name", u"Beta", ini);
    }
    int ReadNumber(std::int32_t number, std::vector<std::uint8_t>* bytes)
    {
        *bytes = Canaries();
        // Only the number field is set; every other byte stays a canary.
        api::PutStatusU32(bytes->data(), offsetof(VEXL_STATUS_PRESET, number), static_cast<std::uint32_t>(number));
        return Read(VEXLDRV_STATUS_PRESET_NUMBER, bytes->data());
    }
    static std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t offset)
    {
        // Reads up to the first zero byte from the offset, so the field must be terminated.
        return reinterpret_cast<const char*>(bytes.data()) + offset;
    }
};

TEST_F(PresetByNumber, NamesAndCommentsOfTheSettingsIni)
{
    std::vector<std::uint8_t> bytes;
    // Number 2 reads PresetList1, so number n reads entry n-1 of the list.
    ASSERT_EQ(ReadNumber(2, &bytes), 824);
    EXPECT_EQ(Text(bytes, offsetof(VEXL_STATUS_PRESET, name)), "Beta");
    EXPECT_EQ(Text(bytes, offsetof(VEXL_STATUS_PRESET, comment)), "");

    SetItemValue(instance_, rdmPresetNo, 0);  // the first preset is in use
    // Number 0 reads the preset in use, here entry 0 because rdmPresetNo is 0; its escaped \n
    // becomes CRLF.
    ASSERT_EQ(ReadNumber(0, &bytes), 824);
    EXPECT_EQ(Text(bytes, offsetof(VEXL_STATUS_PRESET, name)), "Alpha");
    EXPECT_EQ(Text(bytes, offsetof(VEXL_STATUS_PRESET, comment)), "one\r\ntwo");
}

TEST_F(PresetByNumber, NoPresetInUseAndNumbersOutOfRange)
{
    // 255 here means no preset is in use: number 0 still succeeds, but only version 2 is written
    // at +0, and the number field keeps the 0 the caller put there.
    SetItemOption(instance_, rdmPresetNo, 255);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(ReadNumber(0, &bytes), 824);
    std::vector<std::uint8_t> expected = Canaries();
    api::PutStatusU32(expected.data(), 0, 2);
    api::PutStatusU32(expected.data(), offsetof(VEXL_STATUS_PRESET, number), 0);
    EXPECT_EQ(bytes, expected);

    // With Count 2, 3 is above the range; -1 is refused as well.
    for (std::int32_t number : {3, -1}) {
        EXPECT_EQ(ReadNumber(number, &bytes), -1) << number;
        EXPECT_EQ(LastError(), api::kApiErrorRefused);
    }
}

TEST_F(StatusReads, TrayInformationOfAnOfferedTray)
{
    std::vector<std::uint8_t> bytes = Canaries();
    // 9999 is not an offered tray code.
    api::PutStatusU32(bytes.data(), 4, 9999);
    EXPECT_EQ(Read(VEXLDRV_STATUS_TRAY_INFORMATION, bytes.data()), -1);
    EXPECT_EQ(LastError(), api::kApiErrorRefused);

    // Tray code 1 is the first slot of the tray table.
    SetItemValue(instance_, rdmTray1Paper, 9);
    SetItemValue(instance_, rdmTray1Media, 3);
    VEXL_STATUS_TRAY tray;
    std::memset(&tray, kCanary, sizeof tray);
    tray.trayCode = 1;
    // The tray structure is 56 bytes; paper and media come from the tray 1 items set above.
    ASSERT_EQ(Read(VEXLDRV_STATUS_TRAY_INFORMATION, &tray), 56);
    EXPECT_EQ(tray.paper, 9u);
    EXPECT_EQ(tray.media, 3u);
    EXPECT_EQ(tray.limits[0], 0u);  // the model has no paper limits
    EXPECT_EQ(tray.otherLimits[3], 0u);
}

class StatusReadsUnderApi13 : public StatusReads {
protected:
    void SetUp() override
    {
        // Calls ApiPrinterTest::SetUp directly instead of StatusReads::SetUp, so only one instance
        // is opened, and it is opened with 13.
        ApiPrinterTest::SetUp();
        instance_ = OpenInstance(13);
        ASSERT_NE(instance_, nullptr);
    }
};

TEST_F(StatusReadsUnderApi13, VersionsNeedingALaterApiAreRefused)
{
    std::vector<std::uint8_t> bytes = Canaries();
    // Under API 13, version 3 of job information is refused before anything is written, while
    // version 2 is still served at 408 bytes.
    EXPECT_EQ(Read(VEXLDRV_STATUS_JOB_INFORMATION, bytes.data(), 3), -1);
    EXPECT_EQ(LastError(), api::kApiErrorVersion);
    EXPECT_TRUE(Touched(bytes).empty());
    EXPECT_EQ(Read(VEXLDRV_STATUS_JOB_INFORMATION, nullptr, 2), 408);
}

TEST_F(StatusReadsUnderApi13, PresetInUseCannotBeAskedByNumberZero)
{
    std::u16string section = GetPrinterSectionName(instance_);
    SanitizeIniSection(section.data());
    WriteIniString(section.c_str(), u"Count", u"1", GetSettingsIniPath(instance_));
    // The zeroed buffer asks for number 0, which under API 13 is refused even though one preset
    // exists.
    std::vector<std::uint8_t> bytes(sizeof(VEXL_STATUS_PRESET), 0);
    EXPECT_EQ(Read(VEXLDRV_STATUS_PRESET_NUMBER, bytes.data()), -1);
    EXPECT_EQ(LastError(), api::kApiErrorRefused);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

class StatusReadsThroughTheExports : public ApiApplicationTest {};

// An application asks every enabled status's size, then reads it into a
// buffer of that size: both passes agree and +0 holds the latest version.
TEST_F(StatusReadsThroughTheExports, EveryEnabledStatusInBothPasses)
{
    VEXLDRVHANDLE instance = library_.EnableInstance();
    ASSERT_NE(instance, nullptr);
    std::uint8_t enabled[VEXLDRV_BITMAP_BYTES];
    // The enabled-status bitmap has one bit per id; VEXLDRV_ID_BYTE and VEXLDRV_ID_MASK locate the
    // bit for each id.
    ASSERT_EQ(library_.getCaps(instance, VEXLDRV_CAPS_ENABLED_STATUSES, enabled), VEXLDRV_BITMAP_BYTES);
    int read = 0;
    // Ids start at 1, so the loop covers every bit of the bitmap.
    for (std::uint32_t id = 1; id <= VEXLDRV_BITMAP_BYTES * 8; ++id) {
        if (!(enabled[VEXLDRV_ID_BYTE(id)] & VEXLDRV_ID_MASK(id))) continue;
        SCOPED_TRACE(id);
        const int size = library_.getStatus(instance, id, nullptr, 0);
        if (size == -1) continue;  // enabled without a read (36, 258 to 261)
        // The buffer is exactly the size the query returned, with no slack, so a write past the
        // size would fall outside the vector.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
        const int filled = library_.getStatus(instance, id, buffer.data(), 0);
        if (filled == -1) continue;
        ++read;
        EXPECT_EQ(filled, size);
        // The latest version from the layout table must match what +0 holds after a version 0 read
        // through the exports.
        EXPECT_EQ(api::GetStatusU32(buffer.data(), 0), api::FindStatusLayout(id)->latest());
    }
    EXPECT_GT(read, 40);
    // Disabling returns 1 once the instance has been used for every read.
    EXPECT_EQ(library_.disable(instance), 1);
}

}  // namespace
}  // namespace vexl::test
