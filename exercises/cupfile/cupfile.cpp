// cupfile: the football champions of 18 years into a file of fixed records, and
// the titles that went to one club counted.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/console.h"
#include "cupfile/record_file.h"

using exercises::print;

// One year's champion as it lies in the file: 67 bytes back to back, little-endian.
struct __attribute__((packed)) FOCITIP {
    char csnev[20];   // the champion club
    char vnev[15];    // the club's city
    char enev[30];    // the coach
    std::int16_t ev;  // the year
};
static_assert(sizeof(FOCITIP) == 67);
static_assert(std::endian::native == std::endian::little, "records are written as they lie in memory");

namespace {

constexpr int years = 18;
constexpr int open_failed = 6;      // the exit status when the file cannot be opened
constexpr int file_incomplete = 1;  // the file lacks records or could not be written

// Whole-line read into a record field. The answer and its terminator overwrite
// the field's first bytes; the bytes behind them keep what an earlier, longer
// answer left there. A longer answer is cut to the field. False at end of input,
// with the field untouched.
template <std::size_t N> bool read_field(char (&field)[N])
{
    char answer[N];
    if (!exercises::read_line(answer, N)) return false;
    std::memcpy(field, answer, std::strlen(answer) + 1);
    return true;
}

// Number read of the year, then the rest of its line dropped. An answer that is
// no number leaves the year of the previous record. False at end of input.
bool read_year(FOCITIP& rec)
{
    std::int16_t ev = rec.ev;  // the record is packed: no reference into it
    if (exercises::read_int(ev) < 0) return false;
    rec.ev = ev;
    char rest[2];
    exercises::read_line(rest, sizeof rest);
    return true;
}

// The typed name as the terminal's character set spells it, or false when it
// cannot name the file: longer than the 79 characters that the name holds, or
// with a '?', a DOS wildcard and the console's stand-in for a typed character
// that code page 852 has no form for.
bool file_name(const char* typed, char (&fiznev)[80], std::string& path)
{
    if (std::strlen(typed) >= sizeof fiznev || std::strchr(typed, '?') != nullptr) return false;
    std::strcpy(fiznev, typed);
    path = exercises::terminal_spelling(fiznev);
    return true;
}

}  // namespace

int main()
{
    FOCITIP rec = {};  // one buffer for every year, never cleared between them
    char fiznev[80];
    char typed[sizeof fiznev + 1];  // one byte more: a name too long to hold shows
    std::string path;
    std::FILE* f = nullptr;
    std::int16_t db = 0;

    exercises::clear_screen();
    print("Focivilágbajnokságok adattára\n");
    print("Mi lesz a nyilvántartó file vene?");
    exercises::read_line(typed, sizeof typed);
    if (file_name(typed, fiznev, path)) f = open_record_file(path.c_str());
    if (f == nullptr) {
        print(" Hibás fáljmegadás");
        exercises::wait_key();
        return open_failed;
    }

    print("\nKérem 18 év összes bajnokságának adatait!}");
    int written = 0;
    bool write_failed = false;
    // End of input stops the questions; the file keeps the years answered in full.
    for (int year = 1; year <= years; year++) {
        print("%d. év bajnoka: ", year);
        if (!read_field(rec.csnev)) break;
        print(" melyik év?");
        if (!read_year(rec)) break;
        print(" melyik városé a csapat?");
        if (!read_field(rec.vnev)) break;
        print(" hogy hívják az edzőt?");
        if (!read_field(rec.enev)) break;
        if (std::fwrite(&rec, sizeof rec, 1, f) == 1)
            written++;
        else
            write_failed = true;
        if (std::strcmp(rec.csnev, "FC Barcelona") == 0) db++;
    }
    // Closed before the last key wait, so the file is whole even if the program
    // is stopped there.
    if (std::fclose(f) != 0) write_failed = true;

    print("\nAz FC Barcelona %d bajnokságot nyert.", db);
    exercises::wait_key();
    return written == years && !write_failed ? 0 : file_incomplete;
}
