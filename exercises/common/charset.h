// Conversion between the exercises' code page 852 text and the terminal's character set.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exercises {

// Stands in for a character that has no form on the other side of the conversion.
inline constexpr char replacement_char = '?';

// One terminal character set. Code page 852 text goes out through a byte table;
// typed bytes come in through a streaming decoder that keeps a character split
// across two reads until its last byte arrives.
class Cp852Codec {
public:
    // A codec for the named character set. An empty name, or a name of code page 852
    // itself, passes bytes through unchanged. A set that iconv does not know keeps
    // ASCII and replaces every other character.
    explicit Cp852Codec(std::string_view terminal_charset);
    ~Cp852Codec();
    Cp852Codec(const Cp852Codec&) = delete;
    Cp852Codec& operator=(const Cp852Codec&) = delete;

    // The codec a program should use: raw when EXERCISES_RAW_CP852=1, otherwise the
    // character set of the LC_CTYPE locale from the environment.
    static std::string terminal_charset_from_environment();

    bool raw() const { return raw_; }

    // Code page 852 bytes in the terminal's character set.
    std::string to_terminal(std::string_view cp852) const;

    // Appends the code page 852 form of typed bytes to out. A character split at the
    // end of bytes waits for the next call.
    void decode(std::string_view bytes, std::string& out);
    // End of input: a character left incomplete becomes one replacement.
    void finish(std::string& out);

    // How far a key's bytes form one character.
    enum class Scan { complete, incomplete, invalid };
    // Looks at the bytes of one key without touching the decoder's state; for a
    // complete character, its code page 852 byte goes into cp852.
    Scan scan_character(std::string_view bytes, unsigned char& cp852) const;

private:
    // Decodes the longest prefix of bytes that forms whole characters into out and
    // returns how many bytes it used; sets incomplete when a split character is left.
    std::size_t decode_prefix(std::string_view bytes, std::string& out, bool& incomplete) const;
    char from_code_point(char32_t code_point) const;

    bool raw_ = false;
    void* decoder_ = nullptr;                          // iconv: terminal set to UTF-32LE
    void* scanner_ = nullptr;                          // the same, for single keys
    std::array<std::string, 256> out_table_;           // code page 852 byte to terminal bytes
    std::vector<std::pair<char32_t, char>> in_table_;  // code point to code page 852 byte, sorted
    std::string partial_;                              // the start of a split character
};

}  // namespace exercises
