// The 80286 handler's table test: I286TAB.COM runs every form the handler
// knows on DOSBox-X's 80286 (through the handler) and on its 80386 (natively);
// registers and flags must come out the same. An unknown form prints its
// address and ends the program with errorlevel 6.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dosbox_session.h"

namespace {

using dostest::DosboxSession;
using dostest::Emulator;
using dostest::MachineSettings;

struct TableRun {
    std::string output;
    int errorlevel;
};

TableRun run_table(const char* cputype)
{
    MachineSettings settings;
    settings.emulator = Emulator::dosbox_x;
    settings.cputype = cputype;
    DosboxSession dos(settings);
    dos.copy_in(dostest::dos_program("I286TAB.COM"), "I286TAB.COM");
    size_t run = dos.add_command("I286TAB.COM");
    EXPECT_TRUE(dos.run()) << dos.log();
    return {dos.result(run).output, dos.result(run).errorlevel};
}

TEST(I286Handler, EveryFormGivesWhatTheNative386Gives)
{
    ASSERT_EQ(dostest::dosbox_x_missing(), "");
    TableRun native = run_table("386");
    TableRun emulated = run_table("286");
    const std::string installed = "80286: handler installed\r\n";
    ASSERT_EQ(emulated.output.rfind(installed, 0), 0u) << emulated.output;
    // Offsets an 80386 cannot reach raise INT 0Dh, twice, then INT 0Ch for the
    // stack, and fifteen prefixes INT 0Dh, each with the address of its
    // instruction (distance 0). DOSBox-X's 80386 does not check real-mode
    // limits, so only the 80286 prints this.
    const std::string faults = "faults DDCD 0000 0000 0000 0000\r\n";
    std::string compared = emulated.output.substr(installed.size());
    size_t faults_at = compared.find("faults ");
    ASSERT_NE(faults_at, std::string::npos) << compared;
    EXPECT_EQ(compared.substr(faults_at, faults.size()), faults);
    compared.erase(faults_at, compared.find('\n', faults_at) + 1 - faults_at);
    // Divisions by zero and quotients too large raise INT 0 with the address
    // of the division and the registers as they were, one bit a row for the
    // 15 rows. Only the 80286 runs them: DOSBox-X's 80386 fails inside itself
    // some time after a run of divide exceptions.
    const std::string divide_faults = "divide faults 7FFF\r\n";
    size_t divide_at = compared.find("divide faults ");
    ASSERT_NE(divide_at, std::string::npos) << compared;
    EXPECT_EQ(compared.substr(divide_at, divide_faults.size()), divide_faults);
    compared.erase(divide_at, compared.find('\n', divide_at) + 1 - divide_at);
    EXPECT_EQ(compared, native.output);
    EXPECT_EQ(emulated.errorlevel, 0);
    EXPECT_EQ(native.errorlevel, 0);
    // The first case and the closing line: the 386 run really ran them.
    EXPECT_NE(native.output.find("ACF13568 "), std::string::npos) << native.output;
    EXPECT_NE(native.output.find("\r\ndone\r\n"), std::string::npos) << native.output;
}

}  // namespace
