// The console layer in a running program: on a pseudo-terminal as a user types,
// and on pipes.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using testsupport::PtySession;
using testsupport::SessionOptions;

SessionOptions ops(std::vector<std::string> args, bool raw = true)
{
    SessionOptions options;
    options.args = std::move(args);
    options.raw_cp852 = raw;
    if (!raw) options.env = {{"LC_ALL", "C.UTF-8"}};
    return options;
}

// The output between two markers.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const auto start = text.find(from);
    if (start == std::string::npos) return "<no " + from + ">";
    const auto end = text.find(to, start + from.size());
    if (end == std::string::npos) return "<no " + to + ">";
    return text.substr(start + from.size(), end - start - from.size());
}

TEST(KeyWait, TakesOneKeyWithoutEchoOrEnter)
{
    PtySession s("console_probe", ops({"key", "line"}));
    ASSERT_TRUE(s.wait_for("key?"));
    s.type("x");
    ASSERT_TRUE(s.wait_for("key=120\r\n")) << s.output();
    EXPECT_EQ(between(s.output(), "key?", "key="), "");  // the key is not shown
    // Afterwards the terminal edits and echoes lines again.
    ASSERT_TRUE(s.wait_for("line?"));
    s.type(
        "ab\x7f"
        "c\n");  // a typed backspace removes the b
    ASSERT_TRUE(s.wait_for("line=1,[ac]")) << s.output();
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(KeyWait, CountsAKeyOfSeveralBytesOnce)
{
    struct Case {
        const char* name;
        std::string typed;  // one key, then q in the same burst
        const char* key;
    };
    const Case cases[] = {
        {"accented letter",
         "á"
         "q",
         "key=160"},  // á in code page 852
        {"arrow key",
         "\x1b[A"
         "q",
         "key=27"},
        {"function key",
         "\x1b[15~"
         "q",
         "key=27"},
        {"keypad key",
         "\x1bOP"
         "q",
         "key=27"},
    };
    for (const auto& c : cases) {
        PtySession s("console_probe", ops({"key", "key"}, false));
        ASSERT_TRUE(s.wait_for("key?")) << c.name;
        s.type(c.typed);
        ASSERT_TRUE(s.wait_for("key=113")) << c.name << ": " << s.output();
        EXPECT_NE(s.output().find(std::string(c.key) + "\r\nkey?key=113"), std::string::npos)
            << c.name << ": " << s.output();
        EXPECT_EQ(s.wait_exit(), 0) << c.name;
    }
}

TEST(KeyWait, LeavesTypedLinesToTheReads)
{
    // Two numbers typed on one line: the key wait between them does not take the
    // second, which stays pending for the next number read.
    PtySession s("console_probe", ops({"int", "key", "int"}));
    ASSERT_TRUE(s.wait_for("int?"));
    s.type("5 7\n");
    ASSERT_TRUE(s.wait_for("key?"));
    s.type("i");
    ASSERT_TRUE(s.wait_for("int=1,7")) << s.output();
    EXPECT_NE(s.output().find("int=1,5\r\nkey?key=105\r\nint?int=1,7"), std::string::npos) << s.output();
}

TEST(KeyWait, RestoresTheTerminalWhenInterrupted)
{
    PtySession s("console_probe", ops({"signal-key"}));
    ASSERT_TRUE(s.wait_for("key?"));
    s.type("\x03");  // Ctrl-C
    ASSERT_TRUE(s.wait_for("signal=2 icanon=1 echo=1")) << s.output();
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(KeyWait, StillReadsTheKeyboardAfterTheInputEnded)
{
    PtySession s("console_probe", ops({"int", "ended", "key"}));
    ASSERT_TRUE(s.wait_for("int?"));
    s.type_end_of_input();
    ASSERT_TRUE(s.wait_for("int=-1,-1\r\nended=1"));
    ASSERT_TRUE(s.wait_for("key?"));
    s.type("z");
    ASSERT_TRUE(s.wait_for("key=122")) << s.output();
}

TEST(Console, ConvertsBetweenCp852AndAUtf8Terminal)
{
    PtySession s("console_probe", ops({"text", "line"}, false));
    ASSERT_TRUE(s.wait_for("text:áéőű\r\n")) << s.output();
    ASSERT_TRUE(s.wait_for("line?"));
    s.type("ő€\n");
    // Echoed as typed; read as ő in code page 852 and a replacement for the euro
    // sign, which code page 852 lacks; shown again in UTF-8.
    ASSERT_TRUE(s.wait_for("line=1,[ő?]")) << s.output();
}

TEST(Console, RawModeKeepsCp852Bytes)
{
    PtySession s("console_probe", ops({"clear", "text", "line"}));
    ASSERT_TRUE(s.wait_for("line?"));
    EXPECT_EQ(s.output().substr(0, 18), "\x1b[H\x1b[2Jtext:\xA0\x82\x8B\xFB\r\n");
    s.type("\x8B\n");
    ASSERT_TRUE(s.wait_for("line=1,[\x8B]")) << s.output();
}

TEST(Console, OnPipes)
{
    struct Case {
        const char* name;
        std::vector<std::string> ops;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        // No screen clearing on a pipe.
        {"clear writes nothing", {"clear", "text"}, "", "text:\xA0\x82\x8B\xFB\n"},
        // The key wait takes the byte after the line the reads hold: the rest of
        // that line stays for them.
        {"key after the pending line",
         {"int", "key", "line", "line", "line"},
         "5 rest\nk\nnext\n",
         "int?int=1,5\nkey?key=107\nline?line=1,[ rest]\nline?line=1,[]\nline?line=1,[next]\n"},
        {"end of input", {"int", "key", "ended", "line"}, "", "int?int=-1,-1\nkey?key=-1\nended=1\nline?line=0,[]\n"},
        {"key at the end of input", {"key", "ended", "int"}, "", "key?key=-1\nended=1\nint?int=-1,-1\n"},
        {"long line cut", {"line", "int"}, "abcdefghijk\n42\n", "line?line=1,[abcdefg]\nint?int=1,42\n"},
        {"float", {"float", "float"}, "2.5e1 x\n", "float?float=1,25.000000\nfloat?float=0,-1.000000\n"},
    };
    for (const auto& c : cases) {
        SessionOptions options = ops(c.ops);
        const auto run = testsupport::run_with_pipes("console_probe", c.input, options);
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.exit_status, 0) << c.name;
    }
}

TEST(Console, OnPipesConvertsTypedUtf8)
{
    const auto run = testsupport::run_with_pipes("console_probe", "á\xC3", ops({"key", "line"}, false));
    EXPECT_EQ(run.output, "key?key=160\nline?line=1,[?]\n");
}

}  // namespace
