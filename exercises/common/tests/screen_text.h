// The exercises' texts as the tests' raw code page 852 terminal shows them.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace exercisetests {

// The code page 852 bytes of a text written in a UTF-8 test source: the bytes the
// programs hold and, on a raw terminal, show and read.
inline std::string cp852(std::string_view utf8)
{
    iconv_t converter = iconv_open("CP852", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP852 converter");
    std::string in(utf8), out(utf8.size(), '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t from_left = in.size(), to_left = out.size();
    const std::size_t result = iconv(converter, &from, &from_left, &to, &to_left);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("not code page 852 text: " + in);
    out.resize(out.size() - to_left);
    return out;
}

// The console layer's clear-screen on a terminal: cursor home, then erase all.
inline constexpr std::string_view clear_screen_sequence = "\x1b[H\x1b[2J";

// The terminal turns every line feed the program writes into carriage return and
// line feed; a pipe passes the bytes unchanged.
inline std::string on_terminal(std::string_view text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

}  // namespace exercisetests
