// Code page 852 against UTF-8, ASCII and raw terminals.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "common/charset.h"

namespace {

using exercises::Cp852Codec;

// The Hungarian letters in code page 852 and in UTF-8.
const std::string cp852_letters = "\xA0\x82\xA1\xA2\x94\x8B\xA3\x81\xFB\xB5\x90";
// The same eleven letters in the same order as the bytes above, so a test can take either string
// as input and the other as the expected result.
const std::string utf8_letters = "áéíóöőúüűÁÉ";

// finish() flushes what decode() is still holding: without it, input that stops after the first
// byte of a character, such as "ab" and 0xC5, would come out as "ab" and not "ab?".
std::string decode_all(Cp852Codec& codec, std::string_view bytes)
{
    std::string out;
    codec.decode(bytes, out);
    codec.finish(out);
    return out;
}

TEST(Cp852Codec, ShowsHungarianLettersOnAUtf8Terminal)
{
    Cp852Codec codec("UTF-8");
    EXPECT_FALSE(codec.raw());
    EXPECT_EQ(codec.to_terminal("x:" + cp852_letters + "\t\n"), "x:" + utf8_letters + "\t\n");
}

TEST(Cp852Codec, ReadsTypedUtf8AsCp852)
{
    Cp852Codec codec("UTF-8");
    EXPECT_EQ(decode_all(codec, utf8_letters + " 12\n"), cp852_letters + " 12\n");
}

TEST(Cp852Codec, KeepsACharacterSplitBetweenReads)
{
    Cp852Codec codec("UTF-8");
    std::string out;
    codec.decode("a\xC5", out);  // the first byte of ő
    EXPECT_EQ(out, "a");
    // 0xC5 0x91 together are ő, 0x8B in code page 852; the z behind it shows that decoding goes on
    // normally after the join.
    codec.decode("\x91z", out);
    EXPECT_EQ(out, "a\x8Bz");
}

TEST(Cp852Codec, ReplacesWhatHasNoFormOnTheOtherSide)
{
    struct Case {
        const char* name;
        std::string typed;
        std::string expected;
    };
    // The literal with 0xFF is written in two parts because b is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    const Case cases[] = {
        {"a letter code page 852 lacks", "a€b", "a?b"},
        {"a byte that starts no UTF-8 character",
         "a\xFF"
         "b",
         "a?b"},
        {"a stray continuation byte", "\x80x", "?x"},
        {"a character cut off by the end of input", "ab\xC5", "ab?"},
    };
    for (const auto& c : cases) {
        Cp852Codec codec("UTF-8");
        EXPECT_EQ(decode_all(codec, c.typed), c.expected) << c.name;
    }
    // Box drawing has a form in both; the ASCII terminal gets a replacement.
    Cp852Codec ascii("ANSI_X3.4-1968");
    EXPECT_EQ(ascii.to_terminal("a" + cp852_letters.substr(0, 2) + "\xC4z"), "a???z");
    // The UTF-8 á is two bytes, and on an ASCII terminal each is a character of its own without a
    // meaning, hence two replacements.
    EXPECT_EQ(decode_all(ascii, "a\xC3\xA1z"), "a??z");
    Cp852Codec utf8("UTF-8");
    EXPECT_EQ(utf8.to_terminal("\xC4"), "─");
}

TEST(Cp852Codec, PassesBytesThroughForCodePage852)
{
    for (const char* name : {"", "CP852", "ibm852", "IBM-852"}) {
        Cp852Codec codec(name);
        EXPECT_TRUE(codec.raw()) << name;
        EXPECT_EQ(codec.to_terminal(cp852_letters), cp852_letters) << name;
        // In raw mode 0xFF stays as it is, whereas the UTF-8 codec above turns the same byte into
        // a question mark.
        EXPECT_EQ(decode_all(codec, cp852_letters + "\xFF"), cp852_letters + "\xFF") << name;
    }
}

TEST(Cp852Codec, AnUnknownCharacterSetKeepsAscii)
{
    Cp852Codec codec("NO-SUCH-CHARSET");
    EXPECT_EQ(codec.to_terminal("ab\xA0"), "ab?");
    EXPECT_EQ(decode_all(codec, "ab\xC3\xA1"), "ab??");
}

TEST(Cp852Codec, ScansOneKeyAtATime)
{
    Cp852Codec codec("UTF-8");
    unsigned char cp852 = 0;
    EXPECT_EQ(codec.scan_character("\xC3", cp852), Cp852Codec::Scan::incomplete);
    // The scan gets the whole key from its first byte again, not just the byte that was missing:
    // the caller collects bytes and asks anew after each one.
    EXPECT_EQ(codec.scan_character("\xC3\xA1", cp852), Cp852Codec::Scan::complete);
    EXPECT_EQ(cp852, 0xA0);
    EXPECT_EQ(codec.scan_character("i", cp852), Cp852Codec::Scan::complete);
    EXPECT_EQ(cp852, 'i');
    EXPECT_EQ(codec.scan_character("\xFF", cp852), Cp852Codec::Scan::invalid);
    // Scanning a key leaves a character split in the stream decoder alone.
    std::string out;
    codec.decode("\xC5", out);
    EXPECT_EQ(codec.scan_character("\xC3\xA9", cp852), Cp852Codec::Scan::complete);
    codec.decode("\x91", out);
    EXPECT_EQ(out, "\x8B");
}

TEST(Cp852Codec, TakesTheCharacterSetFromTheEnvironment)
{
    setenv("EXERCISES_RAW_CP852", "1", 1);
    EXPECT_EQ(Cp852Codec::terminal_charset_from_environment(), "");
    unsetenv("EXERCISES_RAW_CP852");
    // LC_ALL overrides LC_CTYPE and LANG, so the result does not depend on the locale of the
    // machine that runs the tests.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(Cp852Codec::terminal_charset_from_environment(), "UTF-8");
    setenv("LC_ALL", "C", 1);
    // This is the name glibc gives to plain ASCII, the character set of the C locale.
    EXPECT_EQ(Cp852Codec::terminal_charset_from_environment(), "ANSI_X3.4-1968");
    unsetenv("LC_ALL");
}

}  // namespace
