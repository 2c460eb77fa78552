// Conversion between code page 852 and the terminal's character set, built on iconv.
#include "common/charset.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>

namespace exercises {
namespace {

// Converts text between code page 852 and a terminal character set. The constructor runs iconv
// over bytes 0x80 to 0xFF to fill an output table and a sorted code point table, so output is a
// plain lookup afterwards. Typed bytes take two steps: iconv turns them into UTF-32, then the code
// point table gives the code page byte. Input uses two descriptors because iconv keeps its
// conversion state inside the descriptor: one follows the stream across calls, the other restarts
// for each key. Raw mode bypasses iconv both ways.
constexpr const char* cp852_name = "CP852";
// The byte order is spelled out so that iconv writes no byte order mark; one character is then
// exactly four bytes.
constexpr const char* utf32_name = "UTF-32LE";
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// Compares without case, hyphens, underscores or suffix: "ibm-852//TRANSLIT" becomes "IBM852" and
// matches. An empty name counts as a match, which is how raw mode is requested.
bool names_cp852(std::string_view name)
{
    std::string upper;
    for (char ch : name) {
        if (ch == '/') break;  // iconv suffixes such as //TRANSLIT
        if (ch != '-' && ch != '_') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return upper.empty() || upper == "CP852" || upper == "IBM852" || upper == "852" || upper == "CSPCP852";
}

// Converts all of in with a fresh conversion state; false when iconv refuses any of it.
bool convert_all(iconv_t cd, std::string_view in, std::string& out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char buffer[64];
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) return false;
    // A call without input writes the sequence that returns a stateful set to its initial state,
    // so each table entry can be printed after any other.
    if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) return false;
    out.assign(buffer, out_ptr);
    return true;
}

// Needs four readable bytes at p. 42 01 00 00 gives 0x42 | 0x01 << 8 = 0x142. Going through
// unsigned char keeps bytes from 0x80 up from being sign-extended.
char32_t utf32_at(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<char32_t>(u[0]) | static_cast<char32_t>(u[1]) << 8 | static_cast<char32_t>(u[2]) << 16 |
           static_cast<char32_t>(u[3]) << 24;
}

}  // namespace

Cp852Codec::Cp852Codec(std::string_view terminal_charset)
{
    for (int b = 0; b < 0x80; ++b) out_table_[b] = std::string(1, static_cast<char>(b));
    if (names_cp852(terminal_charset)) {
        raw_ = true;
        for (int b = 0x80; b < 0x100; ++b) out_table_[b] = std::string(1, static_cast<char>(b));
        return;
    }
    const std::string target(terminal_charset);
    iconv_t to_terminal = iconv_open(target.c_str(), cp852_name);
    iconv_t to_unicode = iconv_open(utf32_name, cp852_name);
    iconv_t from_terminal = iconv_open(utf32_name, target.c_str());
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string byte(1, static_cast<char>(b));
        std::string converted;
        if (to_terminal != no_converter && convert_all(to_terminal, byte, converted) && !converted.empty())
            out_table_[b] = converted;
        else
            out_table_[b] = std::string(1, replacement_char);
        // Four bytes mean exactly one code point; a byte without such a mapping gets no entry and
        // cannot result from typed input.
        if (to_unicode != no_converter && convert_all(to_unicode, byte, converted) && converted.size() == 4)
            in_table_.emplace_back(utf32_at(converted.data()), static_cast<char>(b));
    }
    // from_code_point does a binary search, which needs this order.
    std::sort(in_table_.begin(), in_table_.end());
    if (to_terminal != no_converter) iconv_close(to_terminal);
    if (to_unicode != no_converter) iconv_close(to_unicode);
    if (from_terminal != no_converter) {
        decoder_ = from_terminal;
        // When this second open fails, scanner_ stays null and scan_character answers non-ASCII
        // bytes with the replacement.
        iconv_t scanner = iconv_open(utf32_name, target.c_str());
        if (scanner != no_converter) scanner_ = scanner;
    }
}

Cp852Codec::~Cp852Codec()
{
    if (decoder_) iconv_close(static_cast<iconv_t>(decoder_));
    if (scanner_) iconv_close(static_cast<iconv_t>(scanner_));
}

std::string Cp852Codec::terminal_charset_from_environment()
{
    const char* raw = std::getenv("EXERCISES_RAW_CP852");
    if (raw && std::string_view(raw) == "1") return {};
    // Ask the user's locale for its character set, then put the program's own
    // locale back: the exercises classify their code page 852 bytes in the C locale.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = current ? current : "C";
    std::string charset;
    if (std::setlocale(LC_CTYPE, "")) charset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    // An empty name would select raw mode, so a failed lookup falls back to the ASCII set's name
    // instead.
    return charset.empty() ? std::string("ANSI_X3.4-1968") : charset;
}

std::string Cp852Codec::to_terminal(std::string_view cp852) const
{
    std::string out;
    out.reserve(cp852.size());
    for (char ch : cp852) out += out_table_[static_cast<unsigned char>(ch)];
    return out;
}

char Cp852Codec::from_code_point(char32_t code_point) const
{
    if (code_point < 0x80) return static_cast<char>(code_point);
    auto it = std::lower_bound(in_table_.begin(), in_table_.end(), code_point,
                               [](const auto& entry, char32_t wanted) { return entry.first < wanted; });
    if (it != in_table_.end() && it->first == code_point) return it->second;
    return replacement_char;
}

std::size_t Cp852Codec::decode_prefix(std::string_view bytes, std::string& out, bool& incomplete) const
{
    incomplete = false;
    if (!decoder_) {
        for (char ch : bytes) out += static_cast<unsigned char>(ch) < 0x80 ? ch : replacement_char;
        return bytes.size();
    }
    iconv_t cd = static_cast<iconv_t>(decoder_);
    char* in_ptr = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char buffer[256];
        char* out_ptr = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        // Saved at once, since the appends below may change errno.
        const int error = errno;
        // Runs before the error checks because iconv may have converted characters ahead of the
        // one it stopped at. With a UTF-8 terminal, 41 FF 42 yields "A" here, then a replacement
        // for FF, then "B" on the next round.
        for (const char* p = buffer; p + 4 <= out_ptr; p += 4) out += from_code_point(utf32_at(p));
        if (result != static_cast<std::size_t>(-1)) break;
        if (error == EILSEQ) {  // a byte that starts no character of the set
            out += replacement_char;
            ++in_ptr;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (error == EINVAL) {  // a character split at the end
            // in_left still counts the split character's bytes, so the return value excludes them
            // and the caller can keep them.
            incomplete = true;
            break;
        } else if (error != E2BIG) {
            // An unexpected error gives one replacement for all the remaining input, which also
            // ends the loop. A full buffer (E2BIG) just goes round again.
            out += replacement_char;
            in_left = 0;
        }
    }
    return bytes.size() - in_left;
}

void Cp852Codec::decode(std::string_view bytes, std::string& out)
{
    if (raw_) {
        out.append(bytes);
        return;
    }
    partial_.append(bytes);
    bool incomplete = false;
    const std::size_t used = decode_prefix(partial_, out, incomplete);
    // Only the unused tail stays. In UTF-8, C5 alone uses 0 bytes and remains; when 82 arrives, C5
    // 82 decodes to 0x142, which is byte 0x88.
    partial_.erase(0, used);
    // No character set spells one character with more than a few bytes; a longer
    // run that still does not complete is garbage.
    if (partial_.size() > 8) {
        out += replacement_char;
        partial_.clear();
    }
}

void Cp852Codec::finish(std::string& out)
{
    if (!partial_.empty()) out += replacement_char;
    partial_.clear();
    // Returns the decoder to its initial state, so that later input does not inherit a shift
    // state.
    if (decoder_) iconv(static_cast<iconv_t>(decoder_), nullptr, nullptr, nullptr, nullptr);
}

Cp852Codec::Scan Cp852Codec::scan_character(std::string_view bytes, unsigned char& cp852) const
{
    if (bytes.empty()) return Scan::incomplete;
    if (raw_ || !scanner_ || static_cast<unsigned char>(bytes[0]) < 0x80) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        cp852 = (raw_ || first < 0x80) ? first : static_cast<unsigned char>(replacement_char);
        return Scan::complete;
    }
    // A private converter, so that the streaming decoder keeps its state; room
    // for one UTF-32 character stops it after the first.
    iconv_t cd = static_cast<iconv_t>(scanner_);
    // The caller passes the key's bytes from the start each time, with one more added, so no state
    // may carry over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[4];
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    const int error = errno;
    // Tested before the result, because surplus bytes can make iconv report an error although the
    // first character is already complete.
    if (out_left == 0) {
        cp852 = static_cast<unsigned char>(from_code_point(utf32_at(buffer)));
        return Scan::complete;
    }
    if (result == static_cast<std::size_t>(-1) && error == EINVAL) return Scan::incomplete;
    return Scan::invalid;
}

}  // namespace exercises
