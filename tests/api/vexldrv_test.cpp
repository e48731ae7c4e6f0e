// An application's view of the settings interface: TZ16E140.DLL loaded
// through the platform layer, its exports found by name and called with the
// public header's types.
#include "api_fixture.h"
#include "api/status_layouts.h"
#include "common/core/le.h"

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

class VexlDrvTest : public ApiApplicationTest {};

TEST_F(VexlDrvTest, AnApplicationEnablesAnInstanceAndAsksWhatItOffers)
{
    EXPECT_EQ(library_.checkApiVer(nullptr), 0);
    EXPECT_EQ(library_.checkApiVer(""), 0);
    EXPECT_EQ(library_.checkApiVer(kPrinterNameAnsi), VEXLAPI_VERSION_LATEST);

    machine::ResetSpoolerCallCounts();
    VEXLDRVHANDLE instance = library_.EnableInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(machine::SpoolerCallCount("OpenPrinterW"), machine::SpoolerCallCount("ClosePrinter"));
    EXPECT_EQ(library_.getLastError(instance), VEXLDRV_ERROR_NONE);

    std::uint8_t statuses[VEXLDRV_BITMAP_BYTES + 4];
    std::memset(statuses, 0xCC, sizeof statuses);
    ASSERT_EQ(library_.getCaps(instance, VEXLDRV_CAPS_ENABLED_STATUSES, nullptr), VEXLDRV_BITMAP_BYTES);
    ASSERT_EQ(library_.getCaps(instance, VEXLDRV_CAPS_ENABLED_STATUSES, statuses), VEXLDRV_BITMAP_BYTES);
    EXPECT_TRUE(statuses[VEXLDRV_ID_BYTE(VEXLDRV_STATUS_PRESET_FILE)] & VEXLDRV_ID_MASK(VEXLDRV_STATUS_PRESET_FILE));
    EXPECT_TRUE(statuses[VEXLDRV_ID_BYTE(VEXLDRV_STATUS_COLOR_MATCHING_MODE)] &
                VEXLDRV_ID_MASK(VEXLDRV_STATUS_COLOR_MATCHING_MODE));
    EXPECT_FALSE(statuses[VEXLDRV_ID_BYTE(VEXLDRV_STATUS_ECO_COLOR)] & VEXLDRV_ID_MASK(VEXLDRV_STATUS_ECO_COLOR));
    EXPECT_EQ(statuses[VEXLDRV_BITMAP_BYTES], 0xCC);

    EXPECT_EQ(library_.getCaps(instance, VEXLDRV_CAPS_SUPPORTED, nullptr), 1u);
    EXPECT_EQ(library_.getCaps(instance, 58, nullptr), 0u);
    // Each request opened the printer for itself and closed it again.
    EXPECT_EQ(machine::SpoolerCallCount("OpenPrinterW"), machine::SpoolerCallCount("ClosePrinter"));

    EXPECT_EQ(library_.getStatus(instance, 100, nullptr, 0), -1);
    EXPECT_EQ(library_.getLastError(instance), VEXLDRV_ERROR_NOT_ENABLED);
    EXPECT_EQ(library_.disable(instance), 1);
}

TEST_F(VexlDrvTest, HandlesThatAreNotLiveInstancesAreRefused)
{
    VEXLDRVHANDLE instance = library_.EnableInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(library_.disable(instance), 1);
    int local = 0;
    VEXLDRVHANDLE foreign = reinterpret_cast<VEXLDRVHANDLE>(&local);
    for (VEXLDRVHANDLE handle : {VEXLDRVHANDLE(nullptr), instance, foreign}) {
        EXPECT_EQ(library_.getCaps(handle, VEXLDRV_CAPS_ENABLED_STATUSES, nullptr), VEXLDRV_CAPS_FAILED);
        EXPECT_EQ(library_.getStatus(handle, VEXLDRV_STATUS_COPIES, nullptr, 0), -1);
        EXPECT_EQ(library_.setStatus(handle, VEXLDRV_STATUS_COPIES, nullptr, nullptr, 0), -1);
        EXPECT_EQ(library_.getLastError(handle), -1);
        EXPECT_EQ(library_.disable(handle), 1);
    }
    EXPECT_EQ(local, 0);
}

// The finishing list of status 50 checks its input before it looks for a
// list: a fill pass needs the caller's buffer even on a printer that has no
// finishing texts.
TEST_F(VexlDrvTest, TheFinishingListChecksItsPassAndAddressFirst)
{
    VEXLDRVHANDLE instance = library_.EnableInstance();
    ASSERT_NE(instance, nullptr);
    char list[16] = {};
    struct Case {
        const char* what;
        std::uint32_t pass;
        char* address;
        int result;
        int code;
    } cases[] = {
        {"size pass", 0, nullptr, sizeof(VEXL_STATUS_DRIVER_INFO), VEXLDRV_ERROR_NONE},
        {"fill pass with a buffer", 1, list, sizeof(VEXL_STATUS_DRIVER_INFO), VEXLDRV_ERROR_NONE},
        {"fill pass without a buffer", 1, nullptr, -1, VEXLDRV_ERROR_REFUSED},
        {"unknown pass", 2, list, -1, VEXLDRV_ERROR_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VEXL_STATUS_DRIVER_INFO info{};
        info.selector = VEXL_DRIVER_INFO_FINISHING_LIST;
        info.u.list.value = c.pass;
        info.u.list.listSize = sizeof list;
        info.u.list.listAddress = reinterpret_cast<std::uintptr_t>(c.address);
        EXPECT_EQ(library_.getStatus(instance, VEXLDRV_STATUS_SELECTORS, &info, 0), c.result);
        if (c.result < 0) {
            EXPECT_EQ(library_.getLastError(instance), c.code);
        }
    }
    EXPECT_EQ(library_.disable(instance), 1);
}

TEST_F(VexlDrvTest, InitLowersTheVersionToTheApplications)
{
    VEXLDRVHANDLE instance = library_.EnableInstance(8);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(library_.init(0, nullptr), 0);
    EXPECT_EQ(library_.getCaps(instance, VEXLDRV_CAPS_ENABLED_STATUSES, nullptr), VEXLDRV_BITMAP_BYTES);
    // No codes are kept below version 9.
    EXPECT_EQ(library_.getStatus(instance, 100, nullptr, 0), -1);
    EXPECT_EQ(library_.getLastError(instance), -1);
    const VEXLDRVINITRECORD older{0, 5};
    EXPECT_EQ(library_.init(1, &older), 1);
    EXPECT_EQ(library_.getCaps(instance, VEXLDRV_CAPS_ENABLED_STATUSES, nullptr), VEXLDRV_BITMAP_BYTES_NARROW);
    EXPECT_EQ(library_.disable(instance), 1);
}

// A status write reads no more of the application's structure than the
// version its API knows: an application of API 9 builds the 392-byte job
// information of its API and names version 3 (484 bytes, API 14) in it; the
// write is refused without a byte past its structure read. Every status
// with a newer, larger structure is tried the same way, each in a block of
// exactly its size, so that a read past it is caught.
TEST_F(VexlDrvTest, AStatusWriteReadsNoFurtherThanTheVersionTheApplicationsApiKnows)
{
    for (const std::uint32_t application : {9u, 13u}) {
        SCOPED_TRACE("API " + std::to_string(application));
        VEXLDRVHANDLE instance = library_.EnableInstance(application);
        ASSERT_NE(instance, nullptr);
        int tried = 0;
        for (std::uint32_t id = 1; id <= 300; ++id) {
            const api::StatusLayout* layout = api::FindStatusLayout(id);
            if (layout == nullptr) continue;
            std::uint32_t known = 0;
            for (std::uint32_t v = 1; v <= layout->latest(); ++v)
                if (api::IsStatusVersionAllowed(id, v, application)) known = v;
            const std::uint32_t newest = layout->latest();
            const std::uint32_t size = api::GetStatusStructureSize(id, known);
            if (known == 0 || size < 4 || api::GetStatusStructureSize(id, newest) <= size) continue;
            SCOPED_TRACE("status " + std::to_string(id));
            ++tried;
            std::vector<std::uint8_t> structure(size, 0);
            WriteLe32(structure.data(), newest);
            const int result = library_.setStatus(instance, id, structure.data(), nullptr, 0);
            if (id == VEXLDRV_STATUS_JOB_INFORMATION) {
                EXPECT_EQ(result, -1);
            }
        }
        EXPECT_GT(tried, 0);
        EXPECT_EQ(library_.disable(instance), 1);
    }
}

TEST_F(VexlDrvTest, APrinterThatCannotBeOpenedGivesNoInstance)
{
    EXPECT_EQ(library_.enable(nullptr), nullptr);
    EXPECT_EQ(library_.enable("Not a printer"), nullptr);
    machine::SetSpoolerFailure(kPrinterName, "OpenPrinterW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(library_.enable(kPrinterNameAnsi), nullptr);
    machine::ClearSpoolerFailures(kPrinterName);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// The package's model INI states no API version: version 3 is in force
// whatever version the application's VEXLDrvInit names. Every status the
// enabled list names answers a request for its latest structure (0) with
// the latest structure version 3 may use.
class ModelWithoutApiVersionTest : public ApiApplicationTest {
protected:
    std::optional<int> ModelApiVersion() const override { return std::nullopt; }
};

TEST_F(ModelWithoutApiVersionTest, StatusesListedEnabledAnswerTheirLatestStructure)
{
    VEXLDRVHANDLE instance = library_.EnableInstance(VEXLAPI_VERSION_LATEST);
    ASSERT_NE(instance, nullptr);
    std::uint8_t enabled[VEXLDRV_BITMAP_BYTES] = {};
    ASSERT_GT(library_.getCaps(instance, VEXLDRV_CAPS_ENABLED_STATUSES, enabled), 0u);
    constexpr std::uint32_t kAnyValue = 0xCCCCCCCC;  // written, whatever it is
    struct Case {
        std::uint32_t status;
        int size;
        std::uint32_t version;  // the structure version filled
        std::uint32_t value;    // at +4
    } cases[] = {
        {VEXLDRV_STATUS_PAPER_SIZE, 32, 1, kAnyValue},
        {VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, 32, 1, kAnyValue},
        {VEXLDRV_STATUS_COPIES, 32, 1, 1},
        {VEXLDRV_STATUS_JOB_INFORMATION, VEXL_STATUS_JOB_INFO_SIZE_V1, 1, kAnyValue},
        {VEXLDRV_STATUS_NUP, 32, 1, kAnyValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_TRUE(enabled[VEXLDRV_ID_BYTE(c.status)] & VEXLDRV_ID_MASK(c.status));
        std::vector<std::uint8_t> structure(VEXL_STATUS_JOB_INFO_SIZE_V3, 0xCC);
        const int size = library_.getStatus(instance, c.status, structure.data(), 0);
        EXPECT_EQ(size, c.size);
        if (size != c.size) continue;
        std::uint32_t version = 0, value = 0;
        std::memcpy(&version, structure.data(), 4);
        std::memcpy(&value, structure.data() + 4, 4);
        EXPECT_EQ(version, c.version);
        if (c.value == kAnyValue) EXPECT_NE(value, kAnyValue);
        else EXPECT_EQ(value, c.value);
        // Nothing of a later version is written.
        EXPECT_EQ(structure[static_cast<std::size_t>(size)], 0xCC);
    }
    // A structure version the model's API version does not have is still refused.
    std::uint8_t structure[32] = {};
    EXPECT_EQ(library_.getStatus(instance, VEXLDRV_STATUS_PAPER_SIZE, structure, 2), -1);
    EXPECT_EQ(library_.disable(instance), 1);
}

}  // namespace
}  // namespace vexl::test
