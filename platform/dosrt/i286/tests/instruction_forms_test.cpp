// dos_instruction_forms on a small object of known instructions: the forms it
// names and counts, the data it leaves out, and the check against a table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string listing;
    std::string errors;
};

class InstructionForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = fs::path(::testing::TempDir()) / ("forms_" + std::to_string(::getpid()));
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    std::string write(const std::string& name, const std::string& text)
    {
        fs::path path = scratch_ / name;
        std::ofstream(path) << text;
        return path.string();
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ToolRun run(const std::string& table)
    {
        fs::path list = scratch_ / "list.txt", errors = scratch_ / "errors.txt";
        std::string command = std::string("'") + FORMS_TOOL + "'" + (table.empty() ? "" : " --check '" + table + "'") +
                              " --list '" + list.string() + "' '" + FORMS_FIXTURE + "' 2>'" + errors.string() + "'";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(list), read(errors)};
    }

    fs::path scratch_;
};

// The fixture's forms with their counts, as the table format names them.
const char* const kFixtureForms[][2] = {
    {"2", "o32 89/r reg mov"}, {"1", "a32 8B/r mem mov"}, {"2", "o32 a32 8B/r mem mov"},
    {"1", "0FB6/r reg movzx"}, {"1", "o32 C1/4 reg shl"}, {"1", "0FA0 push"},
};

std::string full_table()
{
    std::string table = "# every form of the fixture\ndata message\n80286 stretch_start stretch_end\n";
    for (const auto& form : kFixtureForms) table += std::string(form[1]) + "\n";
    return table;
}

TEST_F(InstructionForms, CountsEachFormTheProcessorLacksAndOnlyThose)
{
    ToolRun result = run(write("table.txt", full_table()));
    ASSERT_EQ(result.status, 0) << result.errors;
    for (const auto& form : kFixtureForms)
        EXPECT_NE(result.listing.find(std::string("  ") + form[0] + "\t" + form[1] + "\n"), std::string::npos)
            << form[1] << " in\n"
            << result.listing;
    // Forms an 80286 runs (the MOV of 16-bit registers, LGDT) are not listed.
    EXPECT_NE(result.listing.find(": 8 instructions in 6 forms"), std::string::npos) << result.listing;
    EXPECT_NE(result.listing.find("left out: message"), std::string::npos) << result.listing;
    EXPECT_NE(result.listing.find("left out: stretch_start, 2 instructions"), std::string::npos) << result.listing;
}

TEST_F(InstructionForms, FailsNamingTheFormMissingFromTheTable)
{
    std::string table = full_table();
    table.erase(table.find("0FA0 push\n"), 10);
    ToolRun result = run(write("table.txt", table));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("0FA0 push: a form the 80286 handler does not know"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("o32 89/r"), std::string::npos) << result.errors;
}

TEST_F(InstructionForms, DataAndStretchesOnlyLeftOutWhereTheTableNamesThem)
{
    for (const std::string line : {"data message\n", "80286 stretch_start stretch_end\n"}) {
        SCOPED_TRACE(line);
        std::string table = full_table();
        table.erase(table.find(line), line.size());
        ToolRun result = run(write("table.txt", table));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.listing.find("left out: " + line.substr(line.find(' ') + 1, 7)), std::string::npos)
            << result.listing;
    }
}

TEST_F(InstructionForms, StretchWithoutItsEndIsAnError)
{
    ToolRun result = run(write("table.txt", full_table() + "80286 stretch_start\n"));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("needs two symbols"), std::string::npos) << result.errors;
}

TEST_F(InstructionForms, UnreadableTableIsAnError)
{
    ToolRun result = run((scratch_ / "missing.txt").string());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("cannot read"), std::string::npos);
}

}  // namespace
