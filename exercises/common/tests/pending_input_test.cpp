// The reads over the pending input: scanf-like numbers and whole lines.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "common/pending_input.h"

namespace {

// Input that arrives in the given pieces, as a terminal delivers its lines.
struct Typed {
    explicit Typed(std::vector<std::string> pieces)
        : pieces_(std::move(pieces)), input([this](std::string& out) {
              if (next_ == pieces_.size()) return false;
              out += pieces_[next_++];
              ++fetches;
              return true;
          })
    {}

    std::string rest()
    {
        std::string all;
        for (int c = input.get(); c >= 0; c = input.get()) all += static_cast<char>(c);
        return all;
    }

    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
    int fetches = 0;
    exercises::PendingInput input;
};

TEST(ReadInt, ParsesLikeScanfIntoSixteenBits)
{
    struct Case {
        const char* input;
        int result;
        std::int16_t value;  // 99 when the target must stay unchanged
        const char* rest;
    };
    const Case cases[] = {
        {"42\n", 1, 42, "\n"},
        {" \t\n  -17 x\n", 1, -17, " x\n"},
        {"+8\n", 1, 8, "\n"},
        {"12abc\n", 1, 12, "abc\n"},
        {"32767\n", 1, 32767, "\n"},
        {"-32768\n", 1, -32768, "\n"},
        // Beyond 16 bits the value wraps as a 16-bit accumulator does.
        {"32768\n", 1, -32768, "\n"},
        {"70000\n", 1, 4464, "\n"},
        {"-32769\n", 1, 32767, "\n"},
        {"123456789012\n", 1, static_cast<std::int16_t>(123456789012LL % 65536), "\n"},
        // Nothing converts: the target keeps its value, the characters stay.
        {"abc\n", 0, 99, "abc\n"},
        {"- 5\n", 0, 99, "- 5\n"},
        {"+\n", 0, 99, "+\n"},
        {".5\n", 0, 99, ".5\n"},
        // End of input, also after blanks only.
        {"", -1, 99, ""},
        {"  \n\n", -1, 99, ""},
        // A number at the very end of input without a line end.
        {"7", 1, 7, ""},
    };
    for (const auto& c : cases) {
        Typed typed({c.input});
        std::int16_t value = 99;
        EXPECT_EQ(typed.input.read_int(value), c.result) << '"' << c.input << '"';
        EXPECT_EQ(value, c.value) << '"' << c.input << '"';
        EXPECT_EQ(typed.rest(), c.rest) << '"' << c.input << '"';
    }
}

TEST(ReadFloat, ParsesLikeScanfIntoAFloat)
{
    struct Case {
        const char* input;
        int result;
        float value;  // 99 when the target must stay unchanged
        const char* rest;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"2.5\n", 1, 2.5f, "\n"},
        {"  -0.75 1\n", 1, -0.75f, " 1\n"},
        {"+.5\n", 1, 0.5f, "\n"},
        {"3.\n", 1, 3.0f, "\n"},
        {"1e3\n", 1, 1000.0f, "\n"},
        {"2E-2x\n", 1, 0.02f, "x\n"},
        {"0.1\n", 1, 0.1f, "\n"},  // rounded once, to the nearest float
        // An exponent without digits is not part of the number.
        {"4e\n", 1, 4.0f, "e\n"},
        {"4e+x\n", 1, 4.0f, "e+x\n"},
        {"1e39\n", 1, inf, "\n"},
        {"-1e39\n", 1, -inf, "\n"},
        {".\n", 0, 99.0f, ".\n"},
        {"-x\n", 0, 99.0f, "-x\n"},
        {"abc\n", 0, 99.0f, "abc\n"},
        {"", -1, 99.0f, ""},
    };
    for (const auto& c : cases) {
        Typed typed({c.input});
        float value = 99.0f;
        EXPECT_EQ(typed.input.read_float(value), c.result) << '"' << c.input << '"';
        EXPECT_EQ(value, c.value) << '"' << c.input << '"';
        EXPECT_EQ(typed.rest(), c.rest) << '"' << c.input << '"';
    }
}

TEST(PendingInput, NumbersFetchNoMoreThanTheyNeed)
{
    // Two numbers on one line: the second read takes the rest of that line and
    // does not ask for another (which would block on a terminal).
    Typed typed({"5 7\n", "9\n"});
    std::int16_t value = 0;
    ASSERT_EQ(typed.input.read_int(value), 1);
    ASSERT_EQ(typed.input.read_int(value), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(typed.fetches, 1);
    // A number split between two deliveries is still one number.
    Typed split({"12", "34\n"});
    ASSERT_EQ(split.input.read_int(value), 1);
    EXPECT_EQ(value, 1234);
}

TEST(PendingInput, RefusedInputStaysUntilDropped)
{
    Typed typed({"x 1\n", "2\n"});
    std::int16_t value = 5;
    EXPECT_EQ(typed.input.read_int(value), 0);
    EXPECT_EQ(typed.input.read_int(value), 0);  // meets the same characters again
    typed.input.drop_line();
    EXPECT_EQ(typed.input.read_int(value), 1);
    EXPECT_EQ(value, 2);
}

TEST(ReadLine, CutsLongLinesAndDropsTheirRest)
{
    Typed typed({"abcdefgh\n", "xy\r\n", "\n", "last"});
    char buf[5];
    ASSERT_TRUE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "abcd");
    ASSERT_TRUE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "xy");  // the CR of a CR LF line end is no character
    ASSERT_TRUE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    ASSERT_TRUE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "last");  // the last line may lack its line end
    EXPECT_FALSE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(typed.input.ended());
}

TEST(ReadLine, NeverWritesPastTheBuffer)
{
    Typed typed({"abcdef\n", "gh\n"});
    char buf[4] = {'#', '#', '#', '#'};
    ASSERT_TRUE(typed.input.read_line(buf, 1));
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '#');
    ASSERT_TRUE(typed.input.read_line(buf, 0));  // no room at all: the line is dropped
    EXPECT_EQ(buf[1], '#');
    EXPECT_FALSE(typed.input.read_line(buf, 0));
}

TEST(ReadLine, SharesThePendingInputWithNumberReads)
{
    // The line end left by a number read is the empty line a following line read gets.
    Typed typed({"3 rest\n", "next\n"});
    std::int16_t value = 0;
    char buf[16];
    ASSERT_EQ(typed.input.read_int(value), 1);
    ASSERT_TRUE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, " rest");
    ASSERT_TRUE(typed.input.read_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "next");
}

}  // namespace
