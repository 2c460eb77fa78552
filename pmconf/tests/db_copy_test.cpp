// The database copy file: its lines, their order over runs, and the db_entry line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "db_copy.h"
#include "scratch_dir.h"

namespace {

using pmconf::MachineEntry;

MachineEntry example_entry()
{
    MachineEntry e{};
    e.a20_enable_method = 3;
    e.a20_disable_method = 3;
    e.shutdown_method = 2;
    e.rom_checksum = 0x12AB34CD;
    return e;
}

TEST(DbCopy, DbEntryLine)
{
    char line[96];
    pmconf::format_db_entry(example_entry(), line, sizeof line);
    EXPECT_STREQ(line, "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h");

    MachineEntry e{0xFF, 0x07, 0xA5, 0x000A, 0xBEEF, 0x0000002F, 0x11, 0x2233, 0xFFFF};
    pmconf::format_db_entry(e, line, sizeof line);
    EXPECT_STREQ(line, "db_entry 0FFh 007h 0A5h 0000Ah 0BEEFh 00000002Fh 011h 02233h 0FFFFh");
}

TEST(DbCopy, RecordsAppendWithDosLineEnds)
{
    pmconf_test::ScratchDir dir;
    const std::string base = dir.file("PMCONF");
    MachineEntry second = example_entry();
    second.shutdown_method = 5;

    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "first comment\r", example_entry(), false));
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "\r", second, false));
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "Award BIOS v4.5", example_entry(), true));
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), nullptr, example_entry(), false));

    const std::string entry = "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h\r\n";
    EXPECT_EQ(pmconf_test::read_file(base + ".DB"),
              "; first comment\r\r\n" + entry +
              "; \r\r\n" + "db_entry 003h 003h 005h 00000h 00000h 012AB34CDh 000h 00000h 00000h\r\n" +
              "Please send this file to Ardenvale International.\r\n\r\n\r\n"
              "; Award BIOS v4.5\r\n" + entry +
              "; \r\n" + entry);
}

TEST(DbCopy, UnopenableFileIsReported)
{
    pmconf_test::ScratchDir dir;
    const std::string base = dir.file("no/such/dir/NAME");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pmconf::write_db_copy(base.c_str(), "", example_entry(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't open .db file\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

}  // namespace
