// dos_instruction_forms on a small object of known instructions: the forms it
// names and counts, the data it leaves out, and the check against a table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    // The tool's exit code, or -1 when it did not end by itself. The tests expect 0 for success, 1
    // for code the table does not cover and 2 for input the tool cannot use.
    int status;
    std::string listing;
    std::string errors;
};

// Each test writes its table and count files into a scratch directory and hands their paths to
// run(), which calls the tool on the fixture object and collects what it wrote.
class InstructionForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        scratch_ = fs::path(::testing::TempDir()) / ("forms_" + std::to_string(::getpid()));
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    std::string write(const std::string& name, const std::string& text)
    {
        fs::path path = scratch_ / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the tool starts. The string's full length is written, so the zero bytes of a
        // count file survive.
        std::ofstream(path) << text;
        return path.string();
    }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // An empty table or counts leaves its option out altogether. The text in more goes into the
    // shell command as it is, so it has to begin with a space and quote its own paths.
    ToolRun run(const std::string& table, const std::string& counts = "", const std::string& more = "")
    {
        fs::path list = scratch_ / "list.txt", errors = scratch_ / "errors.txt";
        std::string command = std::string("'") + FORMS_TOOL + "'" + (table.empty() ? "" : " --check '" + table + "'") +
                              (counts.empty() ? "" : " --counts '" + counts + "'") + more + " --list '" +
                              list.string() + "' '" + FORMS_FIXTURE + "' 2>'" + errors.string() + "'";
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
    // The data and 80286 lines are needed for a clean run: without either one the tool ends with
    // 1. Other tests erase lines of this text by exact match, so their strings have to change with
    // it.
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
    // 10 is the length of "0FA0 push" with its newline, so the whole line goes and no blank line
    // stays behind.
    table.erase(table.find("0FA0 push\n"), 10);
    ToolRun result = run(write("table.txt", table));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("0FA0 push: a form the 80286 handler does not know"), std::string::npos)
        << result.errors;
    // Forms still in the table must not be reported along with the missing one.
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
        // Seven characters after the first space give "message" for the data line and "stretch"
        // for the 80286 line, enough to recognise either "left out" entry.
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

// A count file as STEPCNT.COM writes it: a little-endian 32-bit count for each
// of the 65536 code offsets.
std::string count_file(const std::vector<std::pair<unsigned, uint32_t>>& counts)
{
    std::string bytes(65536 * 4, '\0');
    // Offsets have to be below 65536, and a repeated offset overwrites the earlier count. For
    // example 70000 (11170h) at offset 16h becomes the bytes 70 11 01 00 from position 58h.
    for (const auto& [offset, n] : counts)
        for (unsigned i = 0; i < 4; ++i) bytes[offset * 4 + i] = static_cast<char>(n >> (8 * i));
    return bytes;
}

TEST_F(InstructionForms, WeighsEachInstructionByHowOftenItRan)
{
    // Offsets in the fixture: 00h mov ax,bx; 03h inside lgdt; 05h, 08h o32 89/r;
    // 0Bh a32 8B/r; 0Eh, 12h o32 a32 8B/r in both prefix orders; 16h movzx;
    // 21h inside the message (an instruction only as objdump decodes it).
    std::string counts = write("steps.bin", count_file({{0x00, 1000},
                                                        {0x03, 4},
                                                        {0x05, 7},
                                                        {0x08, 5},
                                                        {0x0B, 9},
                                                        {0x0E, 3},
                                                        {0x12, 2},
                                                        {0x16, 70000},
                                                        {0x21, 6}}));
    ToolRun result = run(write("table.txt", full_table()), counts);
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::string& out = result.listing;
    // 71036 is the sum of all nine counts. 70026 leaves out the 1000 of mov ax,bx, the 4 inside
    // lgdt and the 6 in the message. The shl and the push never ran, hence 4 of 6 forms.
    EXPECT_NE(
        out.find(": 71036 instructions run in the code, 70026 of them (98.6%) in 80386 forms, 4 of its 6 forms run\n"),
        std::string::npos)
        << out;
    // 32-bit addressing is 9 + 3 + 2 = 14, and operand prefix only is 7 + 5 = 12. The routine's
    // 71026 is the total without the message's 6 and the 4 that match no instruction; its share
    // rounds up to 100.0%.
    for (const char* line : {"  family 0Fh opcodes: 70000 (98.5%)\n", "  family 32-bit addressing: 14 (0.0%)\n",
                             "  family operand prefix only: 12 (0.0%)\n", "  left out: message, run 6 times\n",
                             "  run where the listing has no instruction: 4\n", "  routine\t71026\t100.0%\troutine\n",
                             "  routine\t6\t0.0%\tmessage\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
    // Most run first; forms that never ran stay in the table with 0.
    const char* const order[] = {"70000\t98.5%\t0FB6/r reg movzx\n", "12\t0.0%\to32 89/r reg mov\n",
                                 "9\t0.0%\ta32 8B/r mem mov\n", "5\t0.0%\to32 a32 8B/r mem mov\n",
                                 "0\t0.0%\to32 C1/4 reg shl\n"};
    // Each search starts where the previous line was found, so a line that comes too early in the
    // listing is not found.
    size_t at = 0;
    for (const char* line : order) {
        size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "after offset " << at << " in\n" << out;
        at = found;
    }
    // Checked apart from the ordered lines because it ties with the shl at 0, and the order of
    // those two is left open.
    EXPECT_NE(out.find("0\t0.0%\t0FA0 push\n"), std::string::npos) << out;
    // Such counts only bring a message: the exit code above was still 0.
    EXPECT_NE(result.errors.find("4 instructions ran where the listing has none"), std::string::npos) << result.errors;
}

TEST_F(InstructionForms, FormMapMarksTheFormsAndEntriesFoldIntoTheFormsThatBeganThem)
{
    const std::string map_path = (scratch_ / "forms.map").string();
    ToolRun mapped = run(write("table.txt", full_table()), "", " --form-map '" + map_path + "'");
    ASSERT_EQ(mapped.status, 0) << mapped.errors;
    const std::string map = read(map_path);
    // One bit for each of the 65536 code offsets, lowest bit first: offset 16h is bit 6 of byte 2.
    // The loop below reads up to the last byte, so a wrong size has to stop the test here.
    ASSERT_EQ(map.size(), 8192u);
    // The fixture's forms; not the 80286 instructions, the message or the stretch.
    const std::set<unsigned> forms = {0x05, 0x08, 0x0B, 0x0E, 0x12, 0x16, 0x19, 0x1D};
    for (unsigned offset = 0; offset < 65536; ++offset)
        EXPECT_EQ((map[offset / 8] >> (offset % 8) & 1) != 0, forms.count(offset) != 0) << "offset " << offset;

    // Runs of o32 89/r twice 50 times, a chain each time; movzx 70 times, in 3 chains.
    std::string counts = write("steps.bin", count_file({{0x05, 50}, {0x08, 50}, {0x16, 70}}));
    // 08h has no entry of its own, since it runs in the chain begun at 05h.
    std::string entries = write("chains.bin", count_file({{0x05, 50}, {0x16, 3}}));
    ToolRun result = run(write("table.txt", full_table()), counts, " --entries '" + entries + "'");
    ASSERT_EQ(result.status, 0) << result.errors;
    // 100 + 70 forms over 50 + 3 entries give 3.21. Both o32 89/r instructions fold into one row
    // of 100 runs, 58.8% of 170, with the 50 entries made at 05h.
    for (const char* line :
         {"  entries into the handler: 53 (3.21 forms an entry)\n", "  100\t58.8%\t50 entries\to32 89/r reg mov\n",
          "  70\t41.2%\t3 entries\t0FB6/r reg movzx\n", "  0\t0.0%\t0 entries\t0FA0 push\n"})
        EXPECT_NE(result.listing.find(line), std::string::npos) << line << "in\n" << result.listing;
}

TEST_F(InstructionForms, CountFileMustHoldACountForEachCodeOffset)
{
    std::string short_file = count_file({});
    // One byte short of 262144 is enough to be refused.
    short_file.pop_back();
    for (const std::string& counts : {write("short.bin", short_file), (scratch_ / "missing.bin").string()}) {
        // With no table there is no check against one, so the exit code 2 comes from the count
        // file.
        ToolRun result = run("", counts);
        EXPECT_EQ(result.status, 2) << counts;
        EXPECT_NE(result.errors.find("is no count file"), std::string::npos) << result.errors;
    }
}

}  // namespace
