// The real machine binding on DOSBox's 80386, checked by MACHCHK.EXE: far
// memory, the ROM scans, port 92h, protected mode and back with the analysis's
// switch engine, the vector-08h counter, the clock, expanded memory and
// redirected key input.
#include <gtest/gtest.h>

#include "tests/support/dosbox_session.h"

namespace {

TEST(DosBinding, PrimitivesOnDosboxs80386)
{
    REQUIRE_DOSBOX();
    dostest::MachineSettings machine;
    machine.ems = true;  // DOSBox's expanded memory has no VCPI: status 84h
    dostest::DosboxSession dos(machine);
    dos.copy_in(dostest::dos_program("MACHCHK.EXE"), "MACHCHK.EXE");
    // Two keys, a line, a line longer than its buffer, and then the end; then
    // a Ctrl-C as the first key, and one inside a line.
    size_t run = dos.add_command("MACHCHK.EXE", "x hello\r\nabcdef\n");
    size_t key_break = dos.add_command("MACHCHK.EXE", "\x03 more keys\r\n");
    size_t line_break = dos.add_command("MACHCHK.EXE",
                                        "x hello\r\nab\x03"
                                        "cdef\n");
    ASSERT_TRUE(dos.run()) << dos.log();

    const std::string checks =
        "data segment is DS           ok\r\n"
        "analysis data at offset 0    ok\r\n"
        "far memory of the data area  ok\r\n"
        "data area holds the analysis data ok\r\n"
        "ROM checksum over far memory ok\r\n"
        "ROM search over far memory   ok\r\n"
        "BIOS date at F000:FFF5       ok\r\n"
        "A20 through port 92h         ok\r\n"
        "protected mode and back      ok\r\n"
        "interrupts after the switches ok\r\n"
        "real-mode interrupt table    ok\r\n"
        "tick counter and chain       ok\r\n"
        "vector 08h restored          ok\r\n"
        "clock in BCD                 ok\r\n"
        "VCPI status                  84\r\n"
        "processor                    80286 or later\r\n"
        "print string with $ and a long tail beyond one piece of sixty-four characters\r\n";
    const std::string line_read =
        "x \r\nhello\r\r\nkeys from the file           ok\r\nline from the file           ok\r\n";
    EXPECT_EQ(dos.result(run).output, checks + line_read + "abc\r\r\nlong line cut                ok\r\n^C\r\n");
    // The end of the redirected keys, or a Ctrl-C among them, ends the program
    // with status 130, as on the simulated PC.
    EXPECT_EQ(dos.result(run).errorlevel, 130);
    EXPECT_EQ(dos.result(key_break).output, checks + "^C\r\n");
    EXPECT_EQ(dos.result(key_break).errorlevel, 130);
    EXPECT_EQ(dos.result(line_break).output, checks + line_read + "ab^C\r\n");
    EXPECT_EQ(dos.result(line_break).errorlevel, 130);
}

}  // namespace
