// The championship record file: the dialogue on a terminal, screen byte for byte,
// and the file it leaves, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/tests/typed_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::string_literals;
using exercisetests::cp852;
using exercisetests::Step;
using testsupport::PtySession;
namespace fs = std::filesystem;

// 20 bytes of club, 15 of city, 30 of coach and 2 of year, with no padding between them.
constexpr std::size_t record_size = 67;

const std::string opening = cp852("\x1b[H\x1b[2JFocivilágbajnokságok adattára\r\nMi lesz a nyilvántartó file vene?");
// The echoed Enter after the file name has already ended the line, so this line end leaves an
// empty one. None follows the text: the first year's question stands right behind the brace.
const std::string ask_all = cp852("\r\nKérem 18 év összes bajnokságának adatait!}");
const std::string file_error = cp852(" Hibás fáljmegadás");

std::string closing(int count) { return cp852("\r\nAz FC Barcelona " + std::to_string(count) + " bajnokságot nyert."); }

// A scratch folder of its own for each run, removed afterwards.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "cupfile-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's in place, which is why the pattern is a
        // modifiable string and not a constant.
        path_ = mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(path_)) all.push_back(entry.path().filename().string());
        return all;
    }
    // A file that does not exist reads as an empty string, so a size check tells it from a written
    // one.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path path_;
};

PtySession start(const Scratch& scratch)
{
    testsupport::SessionOptions options;
    // A relative name typed in the dialogue thus lands in the scratch folder.
    options.working_directory = scratch.path().string();
    return PtySession("cupfile", options);
}

struct Year {
    std::string club, year, city, coach;  // as typed, Enter added
};

// The steps of year n; the first year's question follows the file name's answer.
std::vector<Step> year_steps(int n, const Year& y)
{
    std::string ask = (n == 1 ? ask_all : "") + cp852(std::to_string(n) + ". év bajnoka: ");
    // The program asks for the year before the city, while the record stores it last; record()
    // below therefore takes its arguments in a different order from Year.
    return {{ask, y.club + "\r"},
            {cp852(" melyik év?"), y.year + "\r"},
            {cp852(" melyik városé a csapat?"), y.city + "\r"},
            {cp852(" hogy hívják az edzőt?"), y.coach + "\r"}};
}

std::vector<Step> run_steps(const std::string& file_name, const std::vector<Year>& years)
{
    std::vector<Step> steps = {{opening, file_name + "\r"}};
    for (std::size_t i = 0; i < years.size(); i++) {
        auto year = year_steps(static_cast<int>(i) + 1, years[i]);
        steps.insert(steps.end(), year.begin(), year.end());
    }
    return steps;
}

// A field's bytes: the text given (zero bytes and stale tails included), then zeros.
std::string field(const std::string& bytes, std::size_t size) { return bytes + std::string(size - bytes.size(), '\0'); }

// Each text must fit its field, since the padding length is an unsigned difference. The year comes
// as its two bytes, low byte first: 1992 is 0x07C8, so "\xC8\x07".
std::string record(const std::string& club, const std::string& city, const std::string& coach, const std::string& year)
{
    return field(club, 20) + field(city, 15) + field(coach, 30) + year;
}

TEST(CupfileDialogue, WritesEighteenRecordsFromOneUnclearedBuffer)
{
    std::vector<Year> years = {
        {"FC Barcelona", "1992 Madrid", "Barcelona", "Johan Cruyff"},    // the rest of the year's line is dropped
        {"Ajax", "\r1995", "", "Van Gaal"},                              // an empty line before the year is skipped
        {"Real Madrid Club de Futbol", "abc", "Barcelona de Catalunya",  // cut to the fields; no year: 1995 stays
         "Vicente del Bosque Gonzalez de Salamanca"},
        {"FC Barcelona", "70000", "Barcelona", "Johan Cruyff"},  // beyond 16 bits: modulo 65536
        {"FC Barcelona", "-5", "Barcelona", "Johan Cruyff"},
    };
    // Years 6 to 18 repeat the answers of year 5 and change just the year number, so the tails
    // left by year 3 must survive to the last record.
    for (int n = 6; n <= 18; n++)
        years.push_back({"FC Barcelona", std::to_string(2000 + n), "Barcelona", "Johan Cruyff"});

    // Declared before the session, so the folder is removed after the session has been destroyed.
    Scratch scratch;
    PtySession session = start(scratch);
    std::vector<Step> steps = run_steps("bajnok.dat", years);
    // The club is counted in year 1 and in years 4 to 18, 16 times in all. Nothing is typed in
    // this step: play() returns at the key wait, and press_keys() answers it.
    steps.push_back({closing(16), ""});
    std::string screen = exercisetests::play(session, steps);
    // The closing text that play() has just seen is printed after the file is closed, so this read
    // cannot come too early.
    EXPECT_EQ(scratch.read("bajnok.dat").size(), 18 * record_size)
        << "the file is not whole while the last key is awaited";
    EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 0);

    // An answer overwrites the field up to and including its terminator. "Ajax" and its zero cover
    // five bytes of "FC Barcelona" and leave "rcelona"; the empty city covers just the B. The s
    // suffix keeps the text behind the embedded zero. In the third record the answers are cut to
    // 19, 14 and 29 characters, one byte of each field being the terminator.
    std::string expected = record("FC Barcelona", "Barcelona", "Johan Cruyff", "\xC8\x07") +
                           record("Ajax\0rcelona"s, "\0arcelona"s, "Van Gaal\0yff"s, "\xCB\x07") +
                           record("Real Madrid Club de", "Barcelona de C", "Vicente del Bosque Gonzalez d", "\xCB\x07");
    const std::string club = "FC Barcelona\0lub de"s, city = "Barcelona\0de C"s,
                      coach = "Johan Cruyff\0osque Gonzalez d"s;
    // 70000 - 65536 = 4464, which is 0x1170, and -5 is 0xFFFB in 16 bits; both are stored low byte
    // first.
    expected += record(club, city, coach, "\x70\x11") + record(club, city, coach, "\xFB\xFF");
    for (int n = 6; n <= 18; n++) {
        const int year = 2000 + n;
        expected += record(club, city, coach, {static_cast<char>(year & 0xFF), static_cast<char>(year >> 8)});
    }
    const std::string file = scratch.read("bajnok.dat");
    // Fatal on a mismatch, because substr() throws when a record would start beyond the end of a
    // short file.
    ASSERT_EQ(file.size(), 18 * record_size);
    for (std::size_t n = 0; n < 18; n++)
        EXPECT_EQ(file.substr(n * record_size, record_size), expected.substr(n * record_size, record_size))
            << "record " << n + 1;
}

TEST(CupfileDialogue, CountsOnlyTheExactClubName)
{
    struct Case {
        const char* name;
        std::vector<std::string> clubs;  // cycled over the 18 years
        int count;
    };
    // The comparison is exact in case and spacing, so one space more or one letter less is another
    // club. With three clubs in turn, the first comes in years 1, 4, 7, 10, 13 and 16.
    const Case cases[] = {
        {"every year", {"FC Barcelona"}, 18},
        {"near misses", {"fc barcelona", "FC Barcelona ", "FC  Barcelona", " FC Barcelona", "FC Barcelon"}, 0},
        {"every third year", {"FC Barcelona", "Ajax", "Milan"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Year> years;
        for (std::size_t n = 0; n < 18; n++) years.push_back({c.clubs[n % c.clubs.size()], "1990", "X", "Y"});
        Scratch scratch;
        PtySession session = start(scratch);
        std::vector<Step> steps = run_steps("c.dat", years);
        steps.push_back({closing(c.count), ""});
        std::string screen = exercisetests::play(session, steps);
        EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 0);
        EXPECT_EQ(scratch.read("c.dat").size(), 18 * record_size);
    }
}

TEST(CupfileDialogue, RefusesAFileItCannotOpenAndAsksNothingElse)
{
    struct Case {
        const char* name;
        std::string file_name;
    };
    // The program reads up to 80 characters, one more than a name may have, so the 80 n's are seen
    // as too long and not cut to 79 and opened. The wildcard is refused before any attempt to
    // open, though Linux itself would allow such a name.
    const Case cases[] = {
        {"empty name", ""},
        {"missing folder", "nincs/bajnok.dat"},
        {"a folder", "."},
        {"longer than the 79 characters of the name", std::string(80, 'n')},
        {"a wildcard", "bajnok?.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        PtySession session = start(scratch);
        std::string screen = exercisetests::play(session, {{opening, c.file_name + "\r"}, {file_error, ""}});
        EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 6);
        // The message is built just when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(scratch.names().empty()) << "a file was made: " << scratch.names().front();
    }
}

TEST(CupfileDialogue, EndOfInputKeepsTheYearsAnsweredInFull)
{
    Scratch scratch;
    PtySession session = start(scratch);
    std::vector<Step> steps = run_steps(
        "rovid.dat", {{"FC Barcelona", "1992", "Barcelona", "Cruyff"}, {"Ajax", "1995", "Amsterdam", "Van Gaal"}});
    steps.push_back({cp852("3. év bajnoka: "), "FC Barcelona\r"});
    // The third year has its club but no year number: it is neither written nor counted, and the
    // closing text reports 1 although that club was typed twice. The end-of-input key echoes
    // nothing, so the closing text comes straight after this question.
    steps.push_back({cp852(" melyik év?"), "\x04"});
    steps.push_back({closing(1), ""});
    std::string screen = exercisetests::play(session, steps);
    EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 1) << "a short file is no success";

    const std::string file = scratch.read("rovid.dat");
    ASSERT_EQ(file.size(), 2 * record_size);
    // The longer "Van Gaal" covers all of "Cruyff", and "Amsterdam" is as long as "Barcelona";
    // only the club keeps a stale tail.
    EXPECT_EQ(file.substr(record_size), record("Ajax\0rcelona"s, "Amsterdam", "Van Gaal", "\xCB\x07"));
}

TEST(CupfileDialogue, AFullDiskKeepsTheCountButFailsTheRun)
{
    Scratch scratch;
    PtySession session = start(scratch);
    // On Linux, writes to /dev/full fail for lack of space. The 18 records are just 1206 bytes and
    // may all wait in the stream's buffer, so the failure may not show before fclose(). Titles are
    // counted whether or not a record was written.
    std::vector<Step> steps = run_steps("/dev/full", std::vector<Year>(18, {"FC Barcelona", "1992", "B", "C"}));
    steps.push_back({closing(18), ""});
    std::string screen = exercisetests::play(session, steps);
    EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 1);
}

TEST(CupfileDialogue, NamesTheFileInTheTerminalsSetAndStoresCodePage852)
{
    Scratch scratch;
    testsupport::SessionOptions options;
    options.working_directory = scratch.path().string();
    options.raw_cp852 = false;
    options.env = {{"LC_ALL", "C.UTF-8"}};
    PtySession session("cupfile", options);
    // This file is UTF-8: its plain texts are what the terminal shows and sends.
    ASSERT_TRUE(session.wait_for("Mi lesz a nyilvántartó file vene?"));
    // All five answers are sent in one burst, so their echo may mix with the questions; the test
    // therefore waits for single texts and does not compare the whole screen through play().
    session.type("bajnokök.dat\rÚjpest\r1990\rÚjpest\rŐze\r");
    ASSERT_TRUE(session.wait_for("2. év bajnoka: "));
    session.type_end_of_input();
    ASSERT_TRUE(session.wait_for("Az FC Barcelona 0 bajnokságot nyert."));
    // The screen seen so far serves as the expected one, so this checks that the key wait adds
    // nothing to it. The status is 1 because one year of 18 was written.
    EXPECT_EQ(exercisetests::press_keys(session, session.output(), "k"), 1);

    ASSERT_EQ(scratch.names(), std::vector<std::string>{"bajnokök.dat"});
    // The same typed letters end up in two forms: the folder lists the name in UTF-8, while the
    // record holds one code page 852 byte for each letter.
    EXPECT_EQ(scratch.read("bajnokök.dat"), record(cp852("Újpest"), cp852("Újpest"), cp852("Őze"), "\xC6\x07"));
}

}  // namespace
