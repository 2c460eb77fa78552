// Reading the copy files whole: what one line and one input may hold, from a
// file and from a pipe that never ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pmdb/copy_files.h"
#include "tests/scratch_dir.h"

namespace {

// Checks the limits that read_copy_files keeps on one line and on one input. faults_of runs it
// over the named inputs and hands back the text of its messages, its clean flag and the number of
// records collected. The first test feeds it files just at and just past lowered limits; the
// second gives it a pipe whose writer does not stop by itself, so the limit has to end the
// reading.
const std::string entry = "db_entry 002h 002h 002h 00000h 00000h 05536306Dh 000h 00000h 00000h\r\n";

// What read_copy_files reports for the named inputs under the limits.
std::string faults_of(const std::vector<std::string>& names, const pmdb::InputLimits& limits, bool& clean,
                      size_t& records)
{
    // fclose brings text and size up to date, so the stream is closed before the string is copied;
    // the buffer is then freed here.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    pmdb::CopySet set;
    clean = pmdb::read_copy_files(names, set, err, limits);
    std::fclose(err);
    std::string faults(text, size);
    std::free(text);
    records = set.records.size();
    return faults;
}

TEST(CopyFileLimits, AnInputOverALimitIsRefusedAtTheLineWhereItPassedIt)
{
    pmdb::InputLimits limits;
    limits.line_bytes = 80;
    limits.input_bytes = 400;
    struct Case {
        const char* name;
        std::string bytes;
        std::string faults;
    };
    const std::string record = "; AT\r\n" + entry;  // 77 bytes
    const std::vector<Case> cases = {
        {"within both", record + record, ""},
        {"a line of exactly the limit, CR LF behind", record + "; " + std::string(78, 'c') + "\r\n" + entry, ""},
        {"a line one byte over", record + "; " + std::string(79, 'c') + "\r\n" + entry,
         "pmdb: F:3: a line longer than 80 bytes\n"},
        {"an over-long last line without a line end", record + std::string(81, 'c'),
         "pmdb: F:3: a line longer than 80 bytes\n"},
        {"an input of exactly the limit",
         std::string(400 - 5 * record.size(), '\n') + record + record + record + record + record, ""},
        {"an input one byte over",
         std::string(401 - 5 * record.size(), '\n') + record + record + record + record + record,
         "pmdb: F:36: more than 400 bytes in one input\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pmconf_test::ScratchDir dir;
        const std::string path = dir.file("F");
        pmconf_test::write_file(path, c.bytes);
        bool clean = false;
        size_t records = 0;
        std::string faults = faults_of({path}, limits, clean, records);
        // Cuts the scratch folder out of the message; 6 is the length of "pmdb: ".
        if (faults.rfind("pmdb: " + path, 0) == 0) faults.replace(6, path.size(), "F");
        EXPECT_EQ(faults, c.faults);
        EXPECT_EQ(clean, c.faults.empty());
        if (!c.faults.empty()) {
            EXPECT_EQ(records, 0u) << "an input over a limit gives no records";
        }
    }
}

// `yes | pmdb merge -`: an endless pipe is read only up to the limit.
TEST(CopyFileLimits, AnEndlessPipeIsReadOnlyUpToTheLimit)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(pipe_ends[0]);
        const std::string lines(65536, 'y');
        for (;;)
            if (write(pipe_ends[1], "y\n", 2) < 0 || write(pipe_ends[1], lines.data(), 10) < 0) _exit(0);
    }
    // With this copy of the write end closed, the reader sees an end of file if the writer dies,
    // and does not hang.
    close(pipe_ends[1]);
    pmdb::InputLimits limits;
    limits.input_bytes = 1 << 20;
    bool clean = true;
    size_t records = 0;
    const std::string name = "/proc/self/fd/" + std::to_string(pipe_ends[0]);
    // Lines of y are no copy file lines either, yet the limit is the only fault expected for this
    // input.
    const std::string faults = faults_of({name}, limits, clean, records);
    close(pipe_ends[0]);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_FALSE(clean);
    // Each 12 bytes the writer sends hold one line end: byte 2^20 is on line 2^20 / 12 + 2.
    EXPECT_EQ(faults,
              "pmdb: " + name + ":" + std::to_string((1 << 20) / 12 + 2) + ": more than 1048576 bytes in one input\n");
}

}  // namespace
