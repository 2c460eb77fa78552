// The DOS runtime's stream extractions, compiled for the host and compared with
// std::istringstream of the C++ library: the value, the fail and end states,
// and what the extraction leaves for the next one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ios>
#include <sstream>
#include <string>

#include "platform/dosrt/stream_parse.h"

namespace {

// Runs the same texts through the runtime's extraction functions and through std::istringstream,
// and requires the same value, the same fail and end states and the same unread remainder.
// TextSource feeds our side byte by byte: peek shows the next byte as 0 to 255, or -1 at the end,
// without moving, and take steps past it. Take must follow a peek that found a byte; one step
// beyond the end would make rest() throw. Both sides are then reduced to an Outcome, which
// expect_same compares field by field.
class TextSource final : public dosrt::CharSource {
public:
    explicit TextSource(const std::string& text) : text_(text) {}
    int peek() override { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
    void take() override { ++at_; }
    std::string rest() const { return text_.substr(at_); }

private:
    std::string text_;
    std::size_t at_ = 0;
};

struct Outcome {
    bool fail;
    bool eof;
    std::string rest;
};

// Copies the flags before clear() wipes them, then drains the buffer from where the extraction
// stopped, so the stream holds nothing more afterwards. When "12abc" was read as a number, the
// rest is "abc".
Outcome library_outcome(std::istringstream& in)
{
    Outcome o{in.fail(), in.eof(), ""};
    in.clear();
    o.rest.assign(std::istreambuf_iterator<char>(in), {});
    return o;
}

Outcome our_outcome(unsigned state, const TextSource& in)
{
    return {(state & dosrt::parse_fail) != 0, (state & dosrt::parse_eof) != 0, in.rest()};
}

// The text goes into each message because the loops send many texts through these same three
// checks.
void expect_same(const Outcome& ours, const Outcome& theirs, const std::string& text)
{
    EXPECT_EQ(ours.fail, theirs.fail) << '"' << text << '"';
    EXPECT_EQ(ours.eof, theirs.eof) << '"' << text << '"';
    EXPECT_EQ(ours.rest, theirs.rest) << '"' << text << '"';
}

// Signs and prefixes without digits, and values on both sides of the limits of short and of the
// upper limit of int64_t. The last text is two literals because a hex escape swallows the hex
// digits after it: "\x825" would be one escape, too large for a char.
const char* const integer_texts[] = {"",
                                     "   ",
                                     "42",
                                     "  -17 x",
                                     "+5",
                                     "-",
                                     "+",
                                     "- 5",
                                     "0",
                                     "00",
                                     "007",
                                     "08",
                                     "019",
                                     "0x",
                                     "0x1f",
                                     "0X1Fg",
                                     "0xg",
                                     "-0x10",
                                     "32767",
                                     "32768",
                                     "-32768",
                                     "-32769",
                                     "99999999999999999999",
                                     "-99999999999999999999",
                                     "9223372036854775807",
                                     "9223372036854775808",
                                     "12abc",
                                     "\t\n\v\f\r 3",
                                     "1.5",
                                     "e5",
                                     "\x82"
                                     "5"};

TEST(DosStreamParse, ShortsAsTheLibraryReadsThem)
{
    for (bool detect : {true, false}) {
        for (const char* text : integer_texts) {
            std::istringstream theirs(text);
            // A new stream reads decimal. With no base flag set, the prefix chooses it: "0x1f"
            // gives 31, where decimal gives 0 and leaves "x1f".
            if (detect) theirs.unsetf(std::ios_base::basefield);
            // Both values start at 1234 to tell an untouched value from a stored zero: "" fails
            // before any conversion and keeps 1234, while "-" fails in the conversion and stores
            // 0.
            short their_value = 1234;
            theirs >> their_value;
            TextSource in(text);
            int64_t our_value = 1234;
            // The limits make a 64-bit result behave as a short: "32768" must fail and still store
            // 32767, and "-32769" must store -32768.
            unsigned state = dosrt::extract_integer(in, detect, INT16_MIN, INT16_MAX, our_value);
            SCOPED_TRACE(detect ? "base from the prefix" : "decimal");
            EXPECT_EQ(our_value, their_value) << '"' << text << '"';
            expect_same(our_outcome(state, in), library_outcome(theirs), text);
        }
    }
}

TEST(DosStreamParse, IntsAsTheLibraryReadsThem)
{
    for (const char* text : integer_texts) {
        std::istringstream theirs(text);
        theirs.unsetf(std::ios_base::basefield);
        int their_value = 1234;
        theirs >> their_value;
        TextSource in(text);
        int64_t our_value = 1234;
        // The same texts meet wider limits here: "32768" is now an ordinary value, while
        // "9223372036854775807" fits int64_t but must fail and store 2147483647.
        unsigned state = dosrt::extract_integer(in, true, INT32_MIN, INT32_MAX, our_value);
        EXPECT_EQ(our_value, their_value) << '"' << text << '"';
        expect_same(our_outcome(state, in), library_outcome(theirs), text);
    }
}

TEST(DosStreamParse, FloatsAsTheLibraryReadsThem)
{
    // Among these are "3.5e38", just past the largest float, "16777217" (2 to the 24th, plus 1),
    // which a float cannot hold exactly, and "7.006492321624085e-46", about half the smallest
    // float above zero, where rounding decides between that and 0.
    for (const char* text : {"",
                             "  ",
                             "1.5",
                             " -2.25e3x",
                             "+.5",
                             ".",
                             "-.",
                             ".e1",
                             "e5",
                             "1e",
                             "1e+",
                             "1e-x",
                             "1E5",
                             "1.2.3",
                             "00012.50",
                             "000",
                             "-0",
                             "5e0.5",
                             "3.4028235e38",
                             "3.5e38",
                             "-1e39",
                             "1e-50",
                             "1.4e-45",
                             "0.1",
                             "16777217",
                             "1e99999",
                             "12abc",
                             "inf",
                             "nan",
                             "0x1p3",
                             "1,5",
                             "7.006492321624085e-46",
                             "123456789012345678901234567890"}) {
        std::istringstream theirs(text);
        float their_value = 1234;
        theirs >> their_value;
        TextSource in(text);
        float our_value = 1234;
        unsigned state = dosrt::extract_float(in, our_value);
        // Compared as bits, since == would take "-0" for 0 although the sign bit differs.
        uint32_t our_bits, their_bits;
        std::memcpy(&our_bits, &our_value, 4);
        std::memcpy(&their_bits, &their_value, 4);
        EXPECT_EQ(our_bits, their_bits) << '"' << text << "\": " << our_value << " against " << their_value;
        expect_same(our_outcome(state, in), library_outcome(theirs), text);
    }
}

TEST(DosStreamParse, WordsAsTheLibraryReadsThem)
{
    for (const char* text : {"", "   ", "torta", "  fagyi  eper", "a\tb", "\x82tel\xA0s\n", "x\r\ny"}) {
        std::istringstream theirs(text);
        std::string their_word = "before";
        theirs >> their_word;
        TextSource in(text);
        std::string our_word = "before";
        bool first = true;
        // The callback captures nothing, so what it changes reaches it through the context
        // pointer. The members are references: our_word and first themselves change, and first is
        // read again after the call.
        struct Target {
            std::string& word;
            bool& first;
        } target{our_word, first};
        unsigned state = dosrt::extract_word(
            in,
            [](void* context, char c) {
                auto& t = *static_cast<Target*>(context);
                // Cleared at the first character only, so a text without a word, such as "   ",
                // leaves "before" in place, and "torta" replaces it instead of being added to it.
                if (t.first) t.word.clear();
                t.first = false;
                t.word += c;
            },
            &target);
        // The library empties the word before it reads one; a failed sentry keeps it.
        if (first && (state & dosrt::parse_fail) && !(state & dosrt::parse_eof)) our_word.clear();
        EXPECT_EQ(our_word, their_word) << '"' << text << '"';
        expect_same(our_outcome(state, in), library_outcome(theirs), text);
    }
}

}  // namespace
