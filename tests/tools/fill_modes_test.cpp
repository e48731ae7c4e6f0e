// A page printed by vexl-print in vector mode and in raster mode carries the
// same pattern fills: the demonstration page's hatched rectangle and its
// checker-filled path, drawn by vexl-dump at the device's 600 dpi, put ink on
// the same pixels in both jobs (the printer prints monochrome, so the raster
// job's bands carry greys where the vector job names colours), and both
// repeat the device's pattern.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "png_picture.h"
#include "support/test_machine.h"

namespace vexl::test {
namespace {

namespace fs = std::filesystem;


// Whether the picture's pixel holds ink (anything but white paper).
bool Ink(const Picture& picture, int x, int y)
{
    return picture.At(x, y) != Pixel{255, 255, 255};
}

int RunProgram(const std::string& command, const fs::path& log)
{
    const int status = std::system((command + " >" + log.string() + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A region of the demonstration page in device pixels, away from the lines
// and text drawn over the fill.
// The pattern repeats every `period` pixels and not every `finer` pixels:
// the device doubles an 8 x 8 pattern and scales a hatch by 4.
struct Region {
    const char* name;
    int left, top, right, bottom;
    int period, finer;
};

TEST(FillModes, VectorAndRasterJobsPrintTheSameHatchAndChecker)
{
    TemporaryFolder folder{"vexl-fill-modes"};
    const fs::path machine = folder.path() / "machine", pictures = folder.path() / "pictures",
                   log = folder.path() / "log";
    ASSERT_EQ(RunProgram(std::string(VEXL_PRINT_FILE) + " setup " + machine.string(), log), 0);
    std::vector<Picture> pages;
    for (const auto& [job, mode] : {std::pair{"1", "vector"}, std::pair{"2", "raster"}}) {
        ASSERT_EQ(RunProgram(std::string(VEXL_PRINT_FILE) + " print " + machine.string() + " " + job + " " + mode, log), 0)
            << mode;
        const fs::path file = machine / "C" / "standin" / "spool" / (std::string("job-") + job + ".bin");
        ASSERT_EQ(RunProgram(std::string(VEXL_DUMP_FILE) + " --png " + pictures.string() + " --dpi 600 " + file.string(), log),
                  0)
            << mode;
        pages.push_back(ReadPicture(pictures / (std::string("job-") + job + "-page-1.png")));
        ASSERT_GT(pages.back().width, 4300u) << mode;
    }
    const Picture& vector = pages[0];
    const Picture& raster = pages[1];
    const Region regions[] = {
        {"the HS_DIAGCROSS hatch", 2520, 3820, 4280, 4780, 32, 8},
        {"the 2-pixel checker in the clip region's first rectangle", 300, 5000, 1300, 5150, 8, 4},
        {"the 2-pixel checker in the clip region's second rectangle", 1500, 5000, 2500, 5150, 8, 4},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        int differing = 0, firstX = -1, firstY = -1, ink = 0;
        bool repeats = true, repeatsFiner = true;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (Ink(vector, x, y) != Ink(raster, x, y) && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                ink += Ink(vector, x, y) ? 1 : 0;
                if (x + r.period < r.right && vector.At(x, y) != vector.At(x + r.period, y)) repeats = false;
                if (x + r.finer < r.right && vector.At(x, y) != vector.At(x + r.finer, y)) repeatsFiner = false;
            }
        }
        EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
        const int pixels = (r.right - r.left) * (r.bottom - r.top);
        EXPECT_GT(ink, pixels / 8) << "the fill is there";
        EXPECT_LT(ink, pixels - pixels / 8) << "with paper between its lines or cells";
        EXPECT_TRUE(repeats) << "every " << r.period << " pixels";
        EXPECT_FALSE(repeatsFiner) << "every " << r.finer << " pixels: the pattern is not the device's";
    }
}

}  // namespace
}  // namespace vexl::test
