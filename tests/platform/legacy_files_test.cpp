#include "platform/errors.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "support/test_machine.h"

#include <filesystem>
#include <fstream>

namespace vexl::test {
namespace {

class LegacyFiles : public MachineTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(machine_.host(u"C:\\data"));
        // "café" in code page 1252.
        std::ofstream(machine_.host(u"C:\\data\\caf\u00e9.bin"), std::ios::binary) << "0123456789";
    }
};

TEST_F(LegacyFiles, OpenSeekReadAndCloseThroughTheAnsiPath)
{
    const HFILE file = _lopen("C:\\data\\caf\xe9.bin", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char byte = 0;
    EXPECT_EQ(_llseek(file, 4, FILE_BEGIN), 4);
    EXPECT_EQ(_lread(file, &byte, 1), 1u);
    EXPECT_EQ(byte, '4');
    EXPECT_EQ(_llseek(file, -2, FILE_END), 8);
    char tail[8] = {};
    EXPECT_EQ(_lread(file, tail, sizeof tail), 2u);  // what is left
    EXPECT_EQ(std::string(tail), "89");
    EXPECT_EQ(_lread(file, tail, 1), 0u);  // at the end
    EXPECT_EQ(_llseek(file, 40, FILE_BEGIN), 40);  // past the end, as the pointer may be
    EXPECT_EQ(_lread(file, tail, 1), 0u);
    EXPECT_EQ(_lclose(file), 0);
    // A closed file takes nothing more.
    EXPECT_EQ(_lread(file, tail, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
}

TEST_F(LegacyFiles, FailuresAnswerHfileError)
{
    EXPECT_EQ(_lopen("C:\\data\\missing.bin", OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\data\\caf\xe9.bin", 3), HFILE_ERROR);  // no such mode
    EXPECT_EQ(_llseek(HFILE_ERROR, 0, FILE_BEGIN), HFILE_ERROR);

    // Opened for writing, a file takes bytes and gives none back.
    const HFILE file = _lopen("C:\\data\\caf\xe9.bin", OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    char byte = 0;
    EXPECT_EQ(_lread(file, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_llseek(file, 0, 7), HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
}

}  // namespace
}  // namespace vexl::test
