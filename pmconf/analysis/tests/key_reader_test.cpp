// The rule of redirected keys and lines, as one table: each case is a stream of
// keys and the reads a program makes on it, with what each read gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/key_reader.h"

namespace {

using pmconf::KeyRead;

// Serves a fixed string byte by byte and, once that is used up, answers end_of_keys however often
// it is asked.
class Bytes final : public pmconf::KeySource {
public:
    explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
    int next_byte() override
    {
        ++asked;
        // The cast keeps bytes from 80h up in the range 128 to 255; where char is signed they
        // would otherwise come out negative.
        return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : end_of_keys;
    }
    // Counts requests, including those made after the end, so a test can show that a read left the
    // source alone.
    int asked = 0;

private:
    std::string bytes_;
    size_t at_ = 0;
};

// A read and its outcome: a key ('k') or a line ('l', with its capacity), what
// it ends with, and the key or the characters kept (with the CR of a line taken).
struct Read {
    char kind;
    KeyRead end;
    std::string got;
    // The capacity includes the CR, so the default leaves room for 80 characters.
    uint8_t capacity = 81;
};

// Turns the outcome into text, so that a failed comparison shows a name instead of the raw value
// of the enum.
std::string describe(KeyRead r)
{
    return r == KeyRead::taken ? "taken" : r == KeyRead::ctrl_c ? "ctrl_c" : "keys_ended";
}

TEST(KeyReader, KeysAndLinesOfARedirectedInput)
{
    constexpr KeyRead T = KeyRead::taken, C = KeyRead::ctrl_c, E = KeyRead::keys_ended;
    // The reads of a case run in order on one stream, so a later read shows what an earlier one
    // consumed. With capacity 5, "abcdefg\rk" keeps "abcd" and the CR, drops "efg" with its line
    // end, and the next key is "k".
    const struct {
        const char* name;
        std::string keys;
        std::vector<Read> reads;
    } cases[] = {
        {"line ended by CR", "abc\rx", {{'l', T, "abc\r"}, {'k', T, "x"}}},
        {"line ended by LF", "abc\nx", {{'l', T, "abc\r"}, {'k', T, "x"}}},
        {"CR LF is one line end", "abc\r\nx", {{'l', T, "abc\r"}, {'k', T, "x"}}},
        {"CR LF before a line", "ab\r\ncd\r\n", {{'l', T, "ab\r"}, {'l', T, "cd\r"}, {'l', E, ""}}},
        {"only the LF right behind a CR is dropped", "a\r\n\n", {{'l', T, "a\r"}, {'k', T, "\n"}}},
        {"LF CR is two line ends", "a\n\rb", {{'l', T, "a\r"}, {'l', T, "\r"}, {'k', T, "b"}}},
        {"an empty line", "\r", {{'l', T, "\r"}, {'k', E, ""}}},
        {"a last line without its end is kept", " abc", {{'k', T, " "}, {'l', T, "abc\r"}, {'k', E, ""}}},
        {"the keys end before the line", "x", {{'k', T, "x"}, {'l', E, ""}}},
        {"no keys at all", "", {{'k', E, ""}}},
        {"Ctrl-C as a key", "\x03z", {{'k', C, "\x03"}}},
        {"Ctrl-C inside a line keeps what came before",
         "ab\x03"
         "cd\r",
         {{'l', C, "ab"}}},
        {"Ctrl-C in the dropped rest of a long line", "abcdef\x03\r", {{'l', C, "abc", 4}}},
        {"a long line is cut, its rest dropped", "abcdefg\rk", {{'l', T, "abcd\r", 5}, {'k', T, "k"}}},
        {"a long last line without its end", "abcdefg", {{'l', T, "abc\r", 4}, {'l', E, ""}}},
        {"capacity 1 keeps only the CR", "ab\rk", {{'l', T, "\r", 1}, {'k', T, "k"}}},
        {"backspace is a character like any other", "ab\bc\r", {{'l', T, "ab\bc\r"}}},
        {"an LF after a CR is dropped before a key too", "a\r\nk", {{'l', T, "a\r"}, {'k', T, "k"}}},
        {"a CR key leaves no LF to drop", "\r\nk", {{'k', T, "\r"}, {'k', T, "\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes keys(c.keys);
        // One reader serves all reads of a case, because it must remember between calls that a
        // line ended in CR and that an LF right behind it is to be dropped.
        pmconf::KeyReader reader;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const Read& r = c.reads[i];
            SCOPED_TRACE("read " + std::to_string(i));
            std::string got;
            KeyRead end;
            if (r.kind == 'k') {
                uint8_t key = 0;
                end = reader.read_key(keys, key);
                // Ctrl-C also delivers its key, 03h; only when the keys have ended is there
                // nothing to compare.
                if (end != KeyRead::keys_ended) got = std::string(1, static_cast<char>(key));
            } else {
                // The layout is that of DOS buffered input: capacity, count, then the text. The
                // size fits even capacity 255, whose guard byte is at index 257, the last one.
                uint8_t buffer[2 + 256];
                std::fill(std::begin(buffer), std::end(buffer), uint8_t{0xAA});
                buffer[0] = r.capacity;
                end = reader.read_line(keys, buffer);
                // The count leaves out the CR, which is added only for a line that was taken;
                // after Ctrl-C none is expected. For "abcd" at capacity 5 the count is 4, the CR
                // is at index 6 and the untouched AAh at index 7.
                got.assign(reinterpret_cast<char*>(buffer + 2), buffer[1]);
                if (end == KeyRead::taken) got += static_cast<char>(buffer[2 + buffer[1]]);
                EXPECT_LT(buffer[1], r.capacity) << "the count leaves room for the CR";
                EXPECT_EQ(buffer[2 + r.capacity], 0xAA) << "nothing written beyond the capacity";
            }
            EXPECT_EQ(describe(end), describe(r.end));
            EXPECT_EQ(got, r.got);
        }
    }
}

// With no room even for the CR, the read reports success at once, sets the count to 0 and leaves
// the stream for the next read.
TEST(KeyReader, CapacityZeroTakesNoByte)
{
    Bytes keys("ab\r");
    pmconf::KeyReader reader;
    uint8_t buffer[3] = {0, 0xAA, 0xAA};
    EXPECT_EQ(describe(reader.read_line(keys, buffer)), "taken");
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], 0xAA);
    // Checking the source as well as the buffer shows that no key was silently swallowed.
    EXPECT_EQ(keys.asked, 0);
}

}  // namespace
