// The real machine binding on DOSBox's 80386, checked by MACHCHK.EXE: far
// memory, port 92h, protected mode and back with the analysis's switch engine,
// the vector-08h counter, the clock, expanded memory and redirected key input.
#include <gtest/gtest.h>

#include "dosbox_session.h"

namespace {

TEST(DosBinding, PrimitivesOnDosboxs80386)
{
    REQUIRE_DOSBOX();
    dostest::MachineSettings machine;
    machine.ems = true;  // DOSBox's expanded memory has no VCPI: status 84h
    dostest::DosboxSession dos(machine);
    dos.copy_in(dostest::dos_program("MACHCHK.EXE"), "MACHCHK.EXE");
    // Two keys, a line, a line longer than its buffer, and then the end.
    size_t run = dos.add_command("MACHCHK.EXE", "x hello\r\nabcdef\n");
    ASSERT_TRUE(dos.run()) << dos.log();

    EXPECT_EQ(dos.result(run).output,
              "data segment is DS           ok\r\n"
              "analysis data at offset 0    ok\r\n"
              "far memory of the data area  ok\r\n"
              "data area holds the analysis data ok\r\n"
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
              "print string with $ and a long tail beyond one piece of sixty-four characters\r\n"
              "x \r\n"
              "hello\r\r\n"
              "keys from the file           ok\r\n"
              "line from the file           ok\r\n"
              "abc\r\r\n"
              "long line cut                ok\r\n"
              "^C\r\n");
    // The end of the redirected keys ends the program with status 1.
    EXPECT_EQ(dos.result(run).errorlevel, 1);
}

}  // namespace
