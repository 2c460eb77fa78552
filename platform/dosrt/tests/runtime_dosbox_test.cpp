// The DOS runtime on DOSBox: start-up, arguments, exit status, console and file
// calls of small test programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

#include "tests/support/dosbox_session.h"

namespace {

TEST(DosRuntime, ArgumentsOutputAndExitStatus)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("HELLO.EXE"), "HELLO.EXE");
    size_t plain = dos.add_command("HELLO.EXE");
    size_t args = dos.add_command("HELLO.EXE 7 \"a b\"  -kX.EXE");
    size_t high = dos.add_command("HELLO.EXE 1");
    ASSERT_TRUE(dos.run()) << dos.log();

    EXPECT_EQ(dos.result(plain).output, "Hello from DOS, 0 argument(s)\r\n");
    EXPECT_EQ(dos.result(plain).errorlevel, 0);
    EXPECT_EQ(dos.result(args).output, "Hello from DOS, 4 argument(s)\r\n[7]\r\n[\"a]\r\n[b\"]\r\n[-kX.EXE]\r\n");
    EXPECT_EQ(dos.result(args).errorlevel, 7);
    EXPECT_EQ(dos.result(high).errorlevel, 1);
}

TEST(DosRuntime, FileMemoryAndFormatCalls)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("FILECHK.EXE"), "FILECHK.EXE");
    mkdir((dos.folder() + "/c/SUBDIR").c_str(), 0755);
    size_t run = dos.add_command("FILECHK.EXE");
    ASSERT_TRUE(dos.run()) << dos.log();

    EXPECT_EQ(dos.result(run).output,
              "open missing             ok\r\n"
              "open missing path        ok\r\n"
              "open a folder for update ok\r\n"
              "create text              ok\r\n"
              "append text              ok\r\n"
              "append creates           ok\r\n"
              "binary update            ok\r\n"
              "remove                   ok\r\n"
              "remove missing           ok\r\n"
              "rename onto a file       ok\r\n"
              "rename                   ok\r\n"
              "remove a folder          ok\r\n"
              "malloc                   ok\r\n"
              "malloc after free        ok\r\n"
              "memchr                   ok\r\n"
              "[  12abcd][-3   ][BEEF][end]\r\n");
    EXPECT_EQ(dos.result(run).errorlevel, 0);
    EXPECT_EQ(dos.read_file("TEXT.TXT"), "a\r\nb\r\nc\r\n");
    EXPECT_FALSE(dos.has_file("NEW.TXT")) << "renamed, then removed";
    EXPECT_FALSE(dos.has_file("DATA.BIN"));
}

// time() counts DOS's date and time, which DOSBox takes from the host's local
// clock, as calendar seconds read as UTC: the host's local time then, within
// the seconds the run took.
TEST(DosRuntime, TimeCountsTheCalendarSecondsOfDosDateAndTime)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("CLOCKCHK.EXE"), "CLOCKCHK.EXE");
    size_t run = dos.add_command("CLOCKCHK.EXE");
    auto local_as_utc = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return static_cast<long>(timegm(&local));
    };
    long before = local_as_utc();
    ASSERT_TRUE(dos.run()) << dos.log();
    long after = local_as_utc();
    long seconds = std::atol(dos.result(run).output.c_str());
    EXPECT_GE(seconds, before - 2) << dos.result(run).output;
    EXPECT_LE(seconds, after + 2) << dos.result(run).output;
}

// The session's guard against a hung guest: a program that loops for ever is
// killed once DOSBox has spent the limit of processor time, and the commands
// queued after it never run.
TEST(DosboxSession, HungGuestIsKilledAtItsProcessorTimeLimit)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    dos.write_file("HANG.COM", "\xEB\xFE");  // jmp $
    dos.copy_in(dostest::dos_program("HELLO.EXE"), "HELLO.EXE");
    size_t hang = dos.add_command("HANG.COM");
    size_t after = dos.add_command("HELLO.EXE");
    EXPECT_FALSE(dos.run(std::chrono::seconds(2))) << dos.log();
    EXPECT_NE(dos.log().find("spent its limit of 2 s of processor time"), std::string::npos) << dos.log();
    EXPECT_EQ(dos.result(hang).errorlevel, -1);
    EXPECT_EQ(dos.result(after).output, "");
}

}  // namespace
