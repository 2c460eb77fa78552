// The pending input of the console reads and the scanf-like parsing of numbers.
#include "common/pending_input.h"

#include <cstdlib>

namespace exercises {
namespace {

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool PendingInput::fetch()
{
    if (ended_) return false;
    // Forget what every read has taken before the buffer grows again.
    if (pos_ > 0 && pos_ == data_.size()) {
        data_.clear();
        pos_ = 0;
    }
    const std::size_t before = data_.size();
    while (data_.size() == before) {
        if (!source_(data_)) {
            ended_ = true;
            return data_.size() != before;
        }
    }
    return true;
}

int PendingInput::peek(std::size_t offset)
{
    while (buffered() <= offset)
        if (!fetch()) return -1;
    return static_cast<unsigned char>(data_[pos_ + offset]);
}

int PendingInput::get()
{
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

void PendingInput::take(std::size_t count) { pos_ += count < buffered() ? count : buffered(); }

bool PendingInput::read_line(char* buf, std::size_t size)
{
    if (size > 0) buf[0] = '\0';
    if (peek() < 0) return false;
    std::size_t length = 0;
    for (int c = get(); c >= 0 && c != '\n'; c = get()) {
        if (c == '\r' && peek() == '\n') continue;  // a line end written as CR LF
        if (length + 1 < size) buf[length++] = static_cast<char>(c);
    }
    if (size > 0) buf[length] = '\0';
    return true;
}

void PendingInput::drop_line()
{
    for (int c = get(); c >= 0 && c != '\n'; c = get()) {
    }
}

bool PendingInput::skip_space()
{
    for (int c = peek(); c >= 0; c = peek()) {
        if (!is_blank(c)) return true;
        take(1);
    }
    return false;
}

int PendingInput::read_int(std::int16_t& value)
{
    if (!skip_space()) return -1;
    std::size_t length = 0;
    const bool negative = peek() == '-';
    if (negative || peek() == '+') ++length;
    if (!is_digit(peek(length))) return 0;
    // A 16-bit accumulator: digits beyond its range wrap modulo 65536.
    std::uint16_t magnitude = 0;
    for (int c = peek(length); is_digit(c); c = peek(++length))
        magnitude = static_cast<std::uint16_t>(magnitude * 10u + static_cast<unsigned>(c - '0'));
    take(length);
    if (negative) magnitude = static_cast<std::uint16_t>(0u - magnitude);
    value = static_cast<std::int16_t>(magnitude);
    return 1;
}

int PendingInput::read_float(float& value)
{
    if (!skip_space()) return -1;
    std::string text;
    auto accept = [&] { text += static_cast<char>(get()); };
    auto accept_digits = [&] {
        std::size_t count = 0;
        for (; is_digit(peek()); ++count) accept();
        return count;
    };
    if (peek() == '+' || peek() == '-') {
        // A sign counts only when a digit, or a point and a digit, follows it.
        const int next = peek(1);
        if (!is_digit(next) && !(next == '.' && is_digit(peek(2)))) return 0;
        accept();
    }
    if (!is_digit(peek()) && !(peek() == '.' && is_digit(peek(1)))) return 0;
    accept_digits();
    if (peek() == '.') {
        accept();
        accept_digits();
    }
    if (peek() == 'e' || peek() == 'E') {
        // The exponent belongs to the number only when it has digits.
        const int next = peek(1);
        const std::size_t digit_at = (next == '+' || next == '-') ? 2 : 1;
        if (is_digit(peek(digit_at))) {
            for (std::size_t i = 0; i < digit_at; ++i) accept();
            accept_digits();
        }
    }
    value = std::strtof(text.c_str(), nullptr);
    return 1;
}

}  // namespace exercises
