// Splitting of the DOS command tail into arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dosrt/cmdline.h"

namespace {

// Builds DOS command tails, a length byte followed by the text, and checks how split_command_tail
// cuts them into arguments. The helper collects the results from argv[1] on as strings, so that
// both tests can compare whole lists.
std::vector<std::string> split(const std::string& text, int max_args = 32, int length = -1)
{
    uint8_t tail[128] = {};
    // By default the byte holds the text's real size; a given length lets it contradict the text.
    tail[0] = static_cast<uint8_t>(length < 0 ? text.size() : length);
    std::memcpy(tail + 1, text.data(), std::min<size_t>(text.size(), 127));
    char storage[128];
    char* argv[2 + 127] = {};
    int n = dosrt::split_command_tail(tail, storage, argv, max_args);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(argv[1 + i]);
    return out;
}

using Args = std::vector<std::string>;

TEST(CommandTail, SplitsAtBlanksAndKeepsEverythingElse)
{
    struct Case {
        const char* name;
        std::string tail;
        Args expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"only the carriage return", "\r", {}},
        {"blanks and tabs", "  -a\t-v   -t ", {"-a", "-v", "-t"}},
        {"quotes reach the program", " -d\"abc\" \"x y\"", {"-d\"abc\"", "\"x", "y\""}},
        {"value glued to the option", " -kC:\\SYS\\PMCORE.EXE", {"-kC:\\SYS\\PMCORE.EXE"}},
        {"text after the carriage return is not read", " -a\r-v", {"-a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.tail), c.expected) << c.name;
}

TEST(CommandTail, StaysWithinTheLengthByteAndTheArgumentLimit)
{
    // The length byte ends the tail after " -a", so -v must not appear.
    EXPECT_EQ(split(" -a -v", 32, 3), (Args{"-a"}));
    EXPECT_EQ(split("a b c d", 2), (Args{"a", "b"}));
    std::string full;
    while (full.size() < 127) full += "x ";
    full.resize(127);
    // In 127 characters an x stands at every even index from 0 to 126, which makes 64 words, just
    // as many as the limit allows.
    Args many = split(full, 64);
    EXPECT_EQ(many.size(), 64u);
    // A length byte above 127 is taken as 127, the most a tail can hold.
    std::string long_word(127, 'w');
    EXPECT_EQ(split(long_word, 32, 200), (Args{long_word}));
}

}  // namespace
