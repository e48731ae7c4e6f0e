// The model generator refuses tables that break the model's rules: each case
// spoils one row of a copy of the tables and expects the build step to stop
// with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// VEXL_SOURCE_DIR comes from the build; each test copies these tables and two string scripts
// before running the generator.
const fs::path kTables = fs::path(VEXL_SOURCE_DIR) / "common/core/modeldb";
const fs::path kStrings = fs::path(VEXL_SOURCE_DIR) / "package/resources";

// The line endings are dropped, and WriteLines adds '\n' to each line, so a rewritten file always
// ends with a newline.
std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void WriteLines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file);
    for (const std::string& line : lines) out << line << '\n';
}

// std::getline drops a trailing empty cell, so one is added back for a line ending in a tab, which
// keeps column indexes as in the file: "a\tb\t" gives {"a", "b", ""}. An empty line gives no
// cells.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.push_back("");
    return cells;
}

std::string JoinTabs(const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
    return line;
}

// One change to one table, together with the text that the generator's output must contain to show
// it refused for this reason.
struct Spoil {
    const char* what;
    const char* file;
    const char* row;  // first cell of the row to change; "" appends `value` as a new row
    int column;       // -1 deletes the row
    const char* value;
    const char* reason;  // part of the generator's message
};

// Google Test calls this to name a parameter in its output, so a failing case is shown by its what
// text.
void PrintTo(const Spoil& spoil, std::ostream* os)
{
    *os << spoil.what;
}

// A copy of the tables in a folder of its own, and a run of the generator on it.
class GeneratorRun : public ::testing::Test {
protected:
    // Each test gets a fresh folder with the tables, including generate.py, which Generate runs
    // from the copy, and the two string scripts. A leftover folder of the same name is removed
    // first.
    void SetUp() override
    {
        // The process id alone is not unique where several machines share /tmp.
        dir_ = fs::temp_directory_path() /
               ("vexl-modeldb-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tables");
        for (const auto& entry : fs::directory_iterator(kTables)) {
            fs::copy(entry.path(), dir_ / "tables" / entry.path().filename());
        }
        fs::create_directories(dir_ / "strings");
        for (const char* script : {"TZ16E1US.rc", "TZ16E1GM.rc"})
            fs::copy(kStrings / script, dir_ / "strings" / script);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int Generate(std::string* messages)
    {
        // Paths are single-quoted for the shell, and stdout and stderr both go to the log, which
        // is read back whole into messages.
        std::string command = "python3 '" + (dir_ / "tables" / "generate.py").string() + "' --tables '" +
                              (dir_ / "tables").string() + "' --strings '" + (dir_ / "strings").string() + "' '" +
                              (dir_ / "out").string() + "' >'" + (dir_ / "log").string() + "' 2>&1";
        // The raw status from std::system is returned; the tests only compare it with 0.
        int status = std::system(command.c_str());
        std::ifstream log(dir_ / "log");
        messages->assign(std::istreambuf_iterator<char>(log), {});
        return status;
    }

    fs::path dir_;
};

class ModelGenerator : public GeneratorRun, public ::testing::WithParamInterface<Spoil> {};

// The copy as it is passes, so a refusal below comes from the spoiled row.
TEST_F(GeneratorRun, PassesTheTablesAsTheyAre)
{
    std::string messages;
    EXPECT_EQ(Generate(&messages), 0) << messages;
}

TEST_P(ModelGenerator, RefusesSpoiledTables)
{
    std::string messages;
    const Spoil& s = GetParam();
    fs::path file = dir_ / "tables" / s.file;
    std::vector<std::string> lines = ReadLines(file);
    bool found = false;
    // An empty row cell appends the value as a new line. Otherwise the first line whose first cell
    // matches is changed: column -1 removes it, and any other column has that cell replaced, where
    // at() throws if the row is shorter.
    if (std::string(s.row).empty()) {
        lines.push_back(s.value);
        found = true;
    }
    for (std::size_t i = 0; i < lines.size() && !found; ++i) {
        std::vector<std::string> cells = SplitTabs(lines[i]);
        if (cells.empty() || cells[0] != s.row) continue;
        found = true;
        if (s.column < 0) {
            lines.erase(lines.begin() + static_cast<long>(i));
        } else {
            cells.at(static_cast<std::size_t>(s.column)) = s.value;
            lines[i] = JoinTabs(cells);
        }
    }
    // A case whose row is not found stops here rather than running the generator on unchanged
    // tables.
    ASSERT_TRUE(found) << s.what;
    WriteLines(file, lines);

    EXPECT_NE(Generate(&messages), 0) << s.what;
    // The reason text must appear in the log, which ties the refusal to this change and not to
    // some other error.
    EXPECT_NE(messages.find(s.reason), std::string::npos) << s.what << ": " << messages;
}

// items.tsv columns: id name enum area type bytes offset bit persist section key emit state
INSTANTIATE_TEST_SUITE_P(
    Tables, ModelGenerator,
    ::testing::Values(
        Spoil{"zero-padded judge hook name", "items.tsv", "1275", 1, "wdmJudgeHookUcf010", "used by 1269 and 1275"},
        Spoil{"machine id off its DEVMODE place", "items.tsv", "35", 6, "369", "the DEVMODE has it at 368"},
        Spoil{"ids not contiguous", "items.tsv", "500", -1, "", "the runs want"},
        Spoil{"area-2 items overlap", "items.tsv", "10013", 6, "0", "overlap"},
        Spoil{"text past its area", "items.tsv", "953", 5, "900", "past area 3"},
        Spoil{"heap address off an 8-byte place of the store", "items.tsv", "10005", 6, "4418", "not 8-byte aligned"},
        Spoil{"bit outside its word", "items.tsv", "10433", 7, "9", "does not fit a word"},
        Spoil{"wrong type in area 1", "items.tsv", "89", 4, "i16", "the DEVMODE has u16"},
        Spoil{"option 0 in a value map", "value_maps.tsv", "", 0, "92\t1\t9\t0", "would end the list"},
        Spoil{"symbol of a missing item", "symbols.tsv", "", 0, "2000\t1600\tKSD_Nothing\t0", "does not exist"},
        Spoil{"symbol key twice", "symbols.tsv", "", 0, "1\t0\tKSD_Again\t0", "key 1 twice"},
        Spoil{"symbol name the lookup by hash cannot hold", "symbols.tsv", "", 0, "1601\t0\tKSD_\\Slash\t0",
              "cannot be hashed"},
        Spoil{"symbol name longer than a slot of the lookup by hash holds", "symbols.tsv", "", 0,
              "1601\t0\tKSD_AVeryLongSymbolNameThatNoSlotOfTheLookupByHashCanHold\t0", "at most 51 bytes"},
        Spoil{"driver type default of another sub-code", "model.tsv", "default.rdmDriverType", 1, "0",
              "must agree with the machine sub-code"},
        Spoil{"driver type without its symbol", "symbols.tsv", "110", -1, "", "rdmDriverType must carry its UI symbol"},
        Spoil{"kept item without a value list", "value_lists.tsv", "120", -1, "", "has no value list"},
        Spoil{"default missing from the list", "value_lists.tsv", "137", 2, "0..5", "is not in its value list"},
        Spoil{"ruled item with a UI symbol", "symbols.tsv", "", 0, "1600\t36\tKSD_rdmUIModeChange\t1",
              "its rule would never run"},
        Spoil{"value list of another item", "value_lists.tsv", "171", 1, "rdmDspLanguageID", "not rdmDspLanguageID"},
        Spoil{"PJL condition on no item", "pjl_options.tsv", "DUPLEX", 5, "rdmNothing=1", "rdmNothing is no item"},
        Spoil{"PJL variable without its list", "pjl_variables.tsv", "BINDING", 5, "BINDINGS",
              "option list BINDINGS does not exist"},
        Spoil{"page control bound to no item", "page_items.tsv", "1038", 4, "rdmNothing", "which is no item"},
        Spoil{"page control of a type without a window", "page_items.tsv", "1038", 2, "99", "has no window class"},
        Spoil{"page control twice on its page", "page_items.tsv", "", 0, "1038\t2633\t48", "twice on page 1038"},
        Spoil{"page control whose symbol binds another item", "page_items.tsv", "1038", 3, "KSD_dmPaperSize",
              "but its symbol KSD_dmPaperSize"},
        Spoil{"slider data of the wrong length", "page_extras.tsv", "slider", 2, "1 10", "the kind has 4"},
        Spoil{"hover text of a setting given twice", "page_hover.tsv", "", 0, "dmCopies\t30999", "dmCopies twice"},
        Spoil{"hover string past 16 bits", "page_hover.tsv", "dmCopies", 1, "70000", "hover 70000, not 16 bits"},
        Spoil{"page control with extra data that does not exist", "page_items.tsv", "1038", 12, "nothing",
              "names the extra data nothing"},
        Spoil{"judge run in another area than its items", "item_runs.tsv", "FinishingJudgeItems", 3, "2",
              "put it in areas [2, 3]"},
        Spoil{"item run past the ids", "item_runs.tsv", "PrinterItems", 2, "10435", "reaches past the item ids"},
        // constants_a.tsv columns: item control option flag name value; row "7" is BF_dmOrientation_1.
        Spoil{"shown option whose id is another shown item's option", "constants_a.tsv", "7", 2, "1",
              "(BF_dmOrientation_1) offers too"},
        Spoil{"shown option whose id is a summary label", "value_maps.tsv", "", 0, "343\t1\t7\t240",
              "the label of a line of the status summary"},
        Spoil{"shown option without a string", "value_maps.tsv", "", 0, "343\t1\t7\t13999",
              "has no string 13999 in TZ16E1GM.rc"}));

}  // namespace
