// The championship record file: the dialogue on a terminal, screen byte for byte,
// and the file it leaves, byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// Runs cupfile on a pseudo-terminal and holds its screen and the file it leaves against expected
// bytes. A test makes a scratch folder, starts the program inside it and usually plays a list of
// steps, each a text to wait for and the answer to type. run_steps builds that list from the
// years' answers, and the test appends the ending it expects. The last key is pressed separately,
// since the program waits for it before its exit status can be had. File names are relative, so
// the program must be started in the scratch folder for the test to find its file.
constexpr std::size_t record_size = 67;

const std::string opening = cp852("\x1b[H\x1b[2JFocivilágbajnokságok adattára\r\nMi lesz a nyilvántartó file vene?");
const std::string ask_all = cp852("\r\nKérem 18 év összes bajnokságának adatait!}");
const std::string file_error = cp852(" Hibás fáljmegadás");

std::string closing(int count) { return cp852("\r\nAz FC Barcelona " + std::to_string(count) + " bajnokságot nyert."); }

// A scratch folder of its own for each run, removed afterwards.
class Scratch {
public:
    Scratch()
    {
        // mkdtemp writes the folder's final name over the six X's, so it needs a writable string
        // and not a literal.
        std::string pattern = (fs::temp_directory_path() / "cupfile-XXXXXX").string();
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
    std::string read(const std::string& name) const
    {
        // A file that is missing reads as an empty string, so callers check the size as well where
        // the file must exist.
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path path_;
};

PtySession start(const Scratch& scratch)
{
    testsupport::SessionOptions options;
    options.working_directory = scratch.path().string();
    return PtySession("cupfile", options);
}

struct Year {
    std::string club, year, city, coach;  // as typed, Enter added
};

// The steps of year n; the first year's question follows the file name's answer.
std::vector<Step> year_steps(int n, const Year& y)
{
    // The heading for all the years is expected once, joined to the first year's question.
    std::string ask = (n == 1 ? ask_all : "") + cp852(std::to_string(n) + ". év bajnoka: ");
    return {{ask, y.club + "\r"},
            {cp852(" melyik év?"), y.year + "\r"},
            {cp852(" melyik városé a csapat?"), y.city + "\r"},
            {cp852(" hogy hívják az edzőt?"), y.coach + "\r"}};
}

std::vector<Step> run_steps(const std::string& file_name, const std::vector<Year>& years)
{
    // The list stops after the last coach's answer; the caller adds what must follow, be it the
    // closing line or a year cut short.
    std::vector<Step> steps = {{opening, file_name + "\r"}};
    for (std::size_t i = 0; i < years.size(); i++) {
        auto year = year_steps(static_cast<int>(i) + 1, years[i]);
        steps.insert(steps.end(), year.begin(), year.end());
    }
    return steps;
}

// A field's bytes: the text given (zero bytes and stale tails included), then zeros.
std::string field(const std::string& bytes, std::size_t size) { return bytes + std::string(size - bytes.size(), '\0'); }

// The file's order is club, city, coach, year, while the dialogue asks for the year second. The
// year is passed as its two bytes, low byte first: 1992 is 0x07C8, so C8 07.
std::string record(const std::string& club, const std::string& city, const std::string& coach, const std::string& year)
{
    // 20 + 15 + 30 + 2 bytes make the 67 of record_size. A text must not be longer than its field,
    // or the padding length in field() would wrap around; the year gets no padding.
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
    for (int n = 6; n <= 18; n++)
        years.push_back({"FC Barcelona", std::to_string(2000 + n), "Barcelona", "Johan Cruyff"});

    Scratch scratch;
    PtySession session = start(scratch);
    std::vector<Step> steps = run_steps("bajnok.dat", years);
    // The club wins years 1, 4 and 5 and the thirteen years from 6 to 18, which makes 16.
    steps.push_back({closing(16), ""});
    std::string screen = exercisetests::play(session, steps);
    // Checked before the last key is pressed: records still held in a stdio buffer would show here
    // as a short file.
    EXPECT_EQ(scratch.read("bajnok.dat").size(), 18 * record_size)
        << "the file is not whole while the last key is awaited";
    EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 0);

    // A shorter answer overwrites only its own length and a zero byte. "Ajax" over "FC Barcelona"
    // puts the zero at index 4 and leaves "rcelona" behind it; the empty city clears just the
    // first letter. In the third record the texts are cut to 19, 14 and 29 characters, which
    // leaves room for the closing zero.
    std::string expected = record("FC Barcelona", "Barcelona", "Johan Cruyff", "\xC8\x07") +
                           record("Ajax\0rcelona"s, "\0arcelona"s, "Van Gaal\0yff"s, "\xCB\x07") +
                           record("Real Madrid Club de", "Barcelona de C", "Vicente del Bosque Gonzalez d", "\xCB\x07");
    // From the fourth year on, the tails come from the third record: "FC Barcelona" ends with its
    // zero at index 12, and "lub de" of the longer club name stays after it. The later answers
    // have the same lengths, so these tails do not change again.
    const std::string club = "FC Barcelona\0lub de"s, city = "Barcelona\0de C"s,
                      coach = "Johan Cruyff\0osque Gonzalez d"s;
    // 70000 - 65536 = 4464 = 0x1170, stored as 70 11; -5 is 0xFFFB in 16 bits, stored as FB FF.
    expected += record(club, city, coach, "\x70\x11") + record(club, city, coach, "\xFB\xFF");
    for (int n = 6; n <= 18; n++) {
        const int year = 2000 + n;
        // The braces build a string of two characters, low byte first: 2006 = 0x07D6 gives D6 07.
        expected += record(club, city, coach, {static_cast<char>(year & 0xFF), static_cast<char>(year >> 8)});
    }
    const std::string file = scratch.read("bajnok.dat");
    // Stops the test on a wrong size, because substr throws when a record would start beyond the
    // end of the file.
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
    // The near misses differ in case, a trailing, doubled or leading space, and a missing last
    // letter. Three clubs in turn over 18 years give the club 6 wins.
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

// What the folder holds: each name with its kind, and a regular file's bytes.
std::map<std::string, std::string> contents(const Scratch& scratch)
{
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        const std::string name = entry.path().filename().string();
        // symlink_status does not follow a link, so a link to nothing is listed as a link. Only
        // regular files are read, since opening a FIFO here would block the test itself.
        const fs::file_type type = entry.symlink_status().type();
        all[name] = type == fs::file_type::regular ? "file:" + scratch.read(name)
                                                   : "kind " + std::to_string(static_cast<int>(type));
    }
    return all;
}

// A file that cannot be opened is refused before any question, and whatever
// stood at its name is left as it was: nothing waits on a FIFO, and a file
// without a write permission bit is kept, also from root.
TEST(CupfileDialogue, RefusesAFileItCannotOpenAndAsksNothingElse)
{
    struct Case {
        const char* name;
        std::string file_name;
        bool (*make)(const Scratch& scratch);  // false: cannot be made here (a device without the right)
    };
    const auto nothing = [](const Scratch&) { return true; };
    // The 80-character name and the one with a question mark are both legal on Linux, so their
    // refusal has to come from the program and not from the file system.
    const Case cases[] = {
        {"empty name", "", nothing},
        {"missing folder", "nincs/bajnok.dat", nothing},
        {"a folder", ".", nothing},
        {"longer than the 79 characters of the name", std::string(80, 'n'), nothing},
        {"a wildcard", "bajnok?.dat", nothing},
        {"a FIFO, which would block", "fifo",
         [](const Scratch& s) { return mkfifo((s.path() / "fifo").c_str(), 0644) == 0; }},
        {"a device", "null",
         [](const Scratch& s) { return mknod((s.path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"a read-only file, also for root", "regi.dat",
         [](const Scratch& s) {
             // The temporary stream is closed at the end of this statement, so the text is in the
             // file before the permission changes and before the folder is recorded.
             std::ofstream(s.path() / "regi.dat") << "old records";
             return chmod((s.path() / "regi.dat").c_str(), 0444) == 0;
         }},
        {"a link to nothing", "link.dat",
         [](const Scratch& s) { return symlink("none", (s.path() / "link.dat").c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        if (!c.make(scratch)) {
            // errno still belongs to the failed call in make; another call in between could
            // overwrite it. With any other error the test fails instead of skipping the case.
            ASSERT_EQ(errno, EPERM) << "only a device may be refused to its maker";
            continue;
        }
        const auto before = contents(scratch);
        PtySession session = start(scratch);
        std::string screen = exercisetests::play(session, {{opening, c.file_name + "\r"}, {file_error, ""}});
        EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 6);
        // Comparing the whole folder also catches a file newly created, such as the target "none"
        // of the dangling link.
        EXPECT_EQ(contents(scratch), before);
    }
}

TEST(CupfileDialogue, EndOfInputKeepsTheYearsAnsweredInFull)
{
    Scratch scratch;
    PtySession session = start(scratch);
    std::vector<Step> steps = run_steps(
        "rovid.dat", {{"FC Barcelona", "1992", "Barcelona", "Cruyff"}, {"Ajax", "1995", "Amsterdam", "Van Gaal"}});
    steps.push_back({cp852("3. év bajnoka: "), "FC Barcelona\r"});
    // Ctrl-D, the terminal's end-of-input key, arrives when the third year has only its club.
    steps.push_back({cp852(" melyik év?"), "\x04"});
    // The third year's "FC Barcelona" is not counted, as its record was never completed; only the
    // first year's is.
    steps.push_back({closing(1), ""});
    std::string screen = exercisetests::play(session, steps);
    EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 1) << "a short file is no success";

    const std::string file = scratch.read("rovid.dat");
    ASSERT_EQ(file.size(), 2 * record_size);
    // Only the club shows a stale tail: "Amsterdam" is as long as "Barcelona", and "Van Gaal" is
    // longer than "Cruyff".
    EXPECT_EQ(file.substr(record_size), record("Ajax\0rcelona"s, "Amsterdam", "Van Gaal", "\xCB\x07"));
}

// A full disk, as a file size limit that the program inherits (with the signal
// of a file grown too large ignored, as it is then).
TEST(CupfileDialogue, AFullDiskKeepsTheCountButFailsTheRun)
{
    Scratch scratch;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Room for ten of the eighteen records, 670 bytes. The hard limit stays as it was, so that the
    // soft one can be raised again without privileges.
    const rlimit small{10 * record_size, saved.rlim_max};
    // By default this signal would kill the program at the limit. An ignored signal stays ignored
    // across exec, so the write fails with an error the program can report.
    auto* const signal_before = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    PtySession session = start(scratch);
    // The running program keeps the limit it inherited, so the test process takes its own back at
    // once. The session must therefore start between the two setrlimit calls.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, signal_before);
    std::vector<Step> steps = run_steps("tele.dat", std::vector<Year>(18, {"FC Barcelona", "1992", "B", "C"}));
    steps.push_back({closing(18), ""});
    std::string screen = exercisetests::play(session, steps);
    EXPECT_EQ(exercisetests::press_keys(session, screen, "k"), 1);
    // An upper bound only: how much reaches the file before the limit depends on how the writes
    // are buffered.
    EXPECT_LE(scratch.read("tele.dat").size(), 10 * record_size);
}

TEST(CupfileDialogue, NamesTheFileInTheTerminalsSetAndStoresCodePage852)
{
    Scratch scratch;
    testsupport::SessionOptions options;
    options.working_directory = scratch.path().string();
    // Here the terminal speaks UTF-8, so the texts below are compared and typed without cp852().
    options.raw_cp852 = false;
    options.env = {{"LC_ALL", "C.UTF-8"}};
    PtySession session("cupfile", options);
    // This file is UTF-8: its plain texts are what the terminal shows and sends.
    ASSERT_TRUE(session.wait_for("Mi lesz a nyilvántartó file vene?"));
    session.type("bajnokök.dat\rÚjpest\r1990\rÚjpest\rŐze\r");
    // The second question shows that the first year was taken in full before the input ends.
    ASSERT_TRUE(session.wait_for("2. év bajnoka: "));
    session.type_end_of_input();
    ASSERT_TRUE(session.wait_for("Az FC Barcelona 0 bajnokságot nyert."));
    EXPECT_EQ(exercisetests::press_keys(session, session.output(), "k"), 1);

    ASSERT_EQ(scratch.names(), std::vector<std::string>{"bajnokök.dat"});
    // The folder holds the name in UTF-8, while the record's texts are in code page 852; 1990 =
    // 0x07C6 gives C6 07.
    EXPECT_EQ(scratch.read("bajnokök.dat"), record(cp852("Újpest"), cp852("Újpest"), cp852("Őze"), "\xC6\x07"));
}

}  // namespace
