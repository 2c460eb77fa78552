// The DOS console layer from the keyboard: keys put into the BIOS keyboard
// buffer by TYPEKEYS.COM before a program runs with its standard input left
// on the console. Lines come through DOS's buffered input with its editing
// (Backspace takes the last character back; the batch line names it #, as
// < would redirect), Enter ends a line, a line that
// begins with Ctrl-Z ends the input, and the key wait takes one key, an
// extended key (F1) as one key of code 0. (Whether a key is echoed shows on
// the screen only: DOSBox writes a console echo there, not to a redirected
// output.)
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dosbox_session.h"

namespace {

struct KeyboardRun {
    std::string output;
    bool finished;
};

// Runs each program after its keys, output to a file; "finished" when the
// program came back with errorlevel 0 and DOS went on to the next line.
std::vector<KeyboardRun> run_from_keyboard(const std::vector<std::pair<std::string, std::string>>& program_and_keys)
{
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("TYPEKEYS.COM"), "TYPEKEYS.COM");
    for (size_t i = 0; i < program_and_keys.size(); ++i) {
        const auto& [program, keys] = program_and_keys[i];
        dos.copy_in(dostest::dos_program(program), program);
        std::string n = std::to_string(i);
        dos.add_batch_line("TYPEKEYS " + keys);
        dos.add_batch_line(program + " >K" + n + ".TXT");
        dos.add_batch_line("if not errorlevel 1 echo done >F" + n + ".TXT");
    }
    EXPECT_TRUE(dos.run()) << dos.log();
    std::vector<KeyboardRun> runs;
    for (size_t i = 0; i < program_and_keys.size(); ++i) {
        std::string n = std::to_string(i);
        runs.push_back(
            {dos.has_file("K" + n + ".TXT") ? dos.read_file("K" + n + ".TXT") : "", dos.has_file("F" + n + ".TXT")});
    }
    return runs;
}

TEST(DosKeyboard, LinesWithDosEditingAndKeysWithoutEcho)
{
    REQUIRE_DOSBOX();
    auto runs = run_from_keyboard({
        {"GRADEAVG.EXE", "2/4/5/k"},  // numbers line by line, then the key
        {"REVWORD.EXE", "ab#c/k"},    // Backspace (#) takes b back: the word is "ac"
        {"RUNSUM.EXE", "5/i7/~k"},    // key i goes on; F1 is a key of its own (code 0)
        {"FUNCTAB.EXE", "^/k"},       // Ctrl-Z at the start of a line ends the input
    });
    ASSERT_EQ(runs.size(), 4u);
    for (const auto& r : runs) EXPECT_TRUE(r.finished) << r.output;
    EXPECT_NE(runs[0].output.find("tlaga: 4.500000"), std::string::npos) << runs[0].output;
    EXPECT_NE(runs[1].output.find("sz\xA2: ca"), std::string::npos) << runs[1].output;
    // 5 + 7, then F1 stops the loop; the k after it answers the last key wait.
    EXPECT_NE(runs[2].output.find("sszege: 12"), std::string::npos) << runs[2].output;
}

// clear_screen on the console: the BIOS blanks the whole screen (light grey on
// black) and homes the cursor, so what was there before is gone and the
// program's first text begins at the top. With output redirected it writes
// nothing (the comparisons with Linux hold that).
TEST(DosKeyboard, ClearScreenBlanksTheConsole)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    for (const char* program : {"SCRDUMP.COM", "TYPEKEYS.COM", "DIAGSUM.EXE"})
        dos.copy_in(dostest::dos_program(program), program);
    dos.add_batch_line("echo old text that the clear must remove");
    dos.add_batch_line("TYPEKEYS k");
    dos.add_batch_line("DIAGSUM.EXE");
    dos.add_batch_line("SCRDUMP >S.TXT");
    ASSERT_TRUE(dos.run()) << dos.log();
    const std::string screen = dos.read_file("S.TXT");
    ASSERT_EQ(screen.size(), 4000u);
    std::string text;
    for (size_t i = 0; i < screen.size(); i += 2) text += screen[i];
    EXPECT_EQ(text.find("old text"), std::string::npos) << text;
    // Row 0 is the line feed before the first row of the matrix: blank, grey on black.
    for (size_t column = 0; column < 80; ++column) {
        EXPECT_EQ(screen[2 * column], ' ') << column;
        EXPECT_EQ(screen[2 * column + 1], '\x07') << column;
    }
    EXPECT_NE(text.substr(80, 80).find_first_of("0123456789"), std::string::npos) << text.substr(80, 80);
}

}  // namespace
