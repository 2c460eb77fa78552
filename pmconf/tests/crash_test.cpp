// Kills at every file-system call: the run is killed (by strace's syscall
// injection) right before its k-th file-system call, for every k, and the
// program is then run again to its end. Each kill point must end as the
// undisturbed run ends, with no file left behind: for a configure run, the same
// kernel file, the copy file with the machine's record once (a rerun that
// resumes at the verdict finds it there) and the verdict; for pmdb apply and
// pmdb merge -o, the file they change holds its old or its new bytes at the
// kill, and the new ones after the rerun. A trace of each writing run shows that the kernel
// file's table reaches the medium before the run goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"
#include "tests/support/pty_session.h"

extern char** environ;

namespace {

using namespace pmconf_test;

const char strace_path[] = "/usr/bin/strace";
const std::string traced_calls =
    "openat,open,creat,read,write,pread64,pwrite64,lseek,close,newfstatat,fstat,fcntl,flock,fsync,fdatasync,"
    "unlink,unlinkat,rename,renameat,renameat2,ftruncate";
const std::string keys(120, ' ');

// A sanitized build runs about three times slower: it tries the kill points from
// the write-back's lock on (the driver's last steps), and the normal build all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif
#else
constexpr bool sanitized_build = false;
#endif  // more than a run and its restart ask for
constexpr int max_reruns = 4;
constexpr int exit_status_hang = 3;

// A run's folder: the kernel file in work/, the keys and the output beside it.
struct RunFolder {
    ScratchDir root;
    std::string work() const { return root.file("work"); }
};

// Runs argv in the folder's work/ with its keys on standard input and standard
// output into its file; the wait status. posix_spawn: the kill points run in
// threads.
int spawn_in(const RunFolder& folder, const std::vector<std::string>& argv, const std::string& machine)
{
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "PMCONF_", 7) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            env_text.emplace_back(*e);
    env_text.push_back("PMCONF_MACHINE=" + machine);
    // The leak check of a sanitized build cannot run under ptrace.
    env_text.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> arg_text = argv;
    std::vector<char*> env, args;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    for (auto& a : arg_text) args.push_back(a.data());
    args.push_back(nullptr);

    const std::string keys_path = folder.root.file("keys"), out_path = folder.root.file("out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, keys_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.work().c_str());
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

struct KillPoint {
    std::string call;
    unsigned index;       // the index-th call of that name: strace counts each name apart
    bool after_analysis;  // at or after the write-back's lock
};

// The calls before start_text (a quoted file name) is first named are the
// loader's and the runtime's (more in a sanitized build): a kill there touches
// nothing.
std::vector<KillPoint> kill_points_of(const std::string& trace, const std::string& start_text = "\"PMCORE.EXE\"")
{
    std::set<std::string> names;
    std::stringstream list(traced_calls);
    for (std::string n; std::getline(list, n, ',');) names.insert(n);
    std::map<std::string, unsigned> seen;
    std::vector<KillPoint> points;
    bool after_analysis = false;
    bool started = false;
    std::stringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find_first_not_of("0123456789 ");
        size_t paren = at == std::string::npos ? at : line.find('(', at);
        if (paren == std::string::npos) continue;
        std::string name = line.substr(at, paren - at);
        after_analysis |= name == "flock";
        started |= line.find(start_text) != std::string::npos;
        if (names.count(name) == 0) continue;
        ++seen[name];
        if (started) points.push_back({name, seen[name], after_analysis});
    }
    return points;
}

struct Outcome {
    std::string kernel, copy, output;
    std::set<std::string> files;  // in work/
    int status = -1;
};

Outcome outcome_of(const RunFolder& folder, int status)
{
    Outcome o;
    o.status = status;
    o.output = read_file(folder.root.file("out"));
    o.kernel = read_file(folder.work() + "/PMCORE.EXE");
    for (const auto& e : std::filesystem::directory_iterator(folder.work())) {
        std::string name = e.path().filename().string();
        o.files.insert(name);
        if (e.path().extension() == ".DB") o.copy = read_file(e.path().string());
    }
    return o;
}

bool strace_can_trace()
{
    if (access(strace_path, X_OK) != 0) return false;
    std::string command = std::string(strace_path) + " -qq -o /dev/null /bin/true >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool ends_with_verdict(const std::string& output)
{
    return output.find("PMCONF: PMCORE file PMCORE.EXE updated\n") != std::string::npos ||
           output.find("PMCONF: machine already in PMCORE's database\n") != std::string::npos;
}

// Tries each kill point (try_point says what failed, nothing when it
// converged), reports the failures; the number that converged.
size_t try_every_point(const std::string& what, const std::vector<KillPoint>& points,
                       const std::function<void(const KillPoint&, std::string&)>& try_point)
{
    std::vector<std::string> failures(points.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // Six at a time, whatever the number of processors: the runs wait on the
    // disk (every checkpoint and copy file is synced) more than they compute.
    const unsigned threads = 6;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < points.size();) try_point(points[i], failures[i]);
        });
    for (auto& w : workers) w.join();

    size_t converged = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (failures[i].empty())
            ++converged;
        else
            ADD_FAILURE() << what << ": killed before call " << i + 1 << " (" << points[i].call << " #"
                          << points[i].index << "): " << failures[i];
    }
    return converged;
}

// The command that kills a run before the point's call.
std::vector<std::string> killed_command(const KillPoint& p, const std::vector<std::string>& command)
{
    const std::string inject = p.call + ":signal=SIGKILL:when=" + std::to_string(p.index);
    std::vector<std::string> argv = {strace_path,       "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + p.call, "-e",
                                     "inject=" + inject};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

bool was_killed(int status)
{
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
}

class KillAtEveryFileCall : public testing::TestWithParam<std::string> {};

TEST_P(KillAtEveryFileCall, ConvergesToTheUndisturbedRun)
{
    if (!strace_can_trace())
        GTEST_SKIP() << "strace cannot trace processes here (not installed, or ptrace refused in this sandbox); "
                        "the crash test did not run";
    const std::string machine = GetParam();
    const std::string pmconf = testsupport::program_path("pmconf");
    const std::string kernel_before = kernel_image(3000, 8, slot_bytes(1, 1, 2, 0x11111111) + std::string(7 * 16, '\0'),
                                                   1000);
    const auto prepare = [&](RunFolder& folder) {
        std::filesystem::create_directory(folder.work());
        write_file(folder.root.file("keys"), keys);
        write_file(folder.work() + "/PMCORE.EXE", kernel_before);
    };

    // The undisturbed run, traced: its file-system calls are the kill points.
    RunFolder clean_folder;
    prepare(clean_folder);
    const std::string trace_path = clean_folder.root.file("trace");
    int traced = spawn_in(clean_folder,
                          {strace_path, "-f", "-qq", "-o", trace_path, "-e", "trace=" + traced_calls, pmconf}, machine);
    const Outcome clean = outcome_of(clean_folder, traced);
    ASSERT_TRUE(WIFEXITED(traced) && WEXITSTATUS(traced) == 0) << clean.output;
    ASSERT_TRUE(ends_with_verdict(clean.output)) << clean.output;
    ASSERT_FALSE(clean.copy.empty());
    ASSERT_NE(clean.kernel, kernel_before);
    std::vector<KillPoint> points = kill_points_of(read_file(trace_path));
    ASSERT_GT(points.size(), 20u);
    if (sanitized_build) std::erase_if(points, [](const KillPoint& p) { return !p.after_analysis; });
    const size_t slot_at = 3000 + 14 + 2 + 16;
    const std::string clean_slot = clean.kernel.substr(slot_at, 16);
    const auto db_entry_line = [](const std::string& slot) {
        char line[128];
        const auto b = [&](size_t i) { return static_cast<unsigned char>(slot[i]); };
        std::snprintf(
            line, sizeof line, "db_entry 0%02Xh 0%02Xh 0%02Xh 0%04Xh 0%04Xh 0%08lXh 0%02Xh 0%04Xh 0%04Xh\r\n", b(0),
            b(1), b(2), b(3) | b(4) << 8, b(5) | b(6) << 8,
            static_cast<unsigned long>(b(7) | b(8) << 8 | b(9) << 16 | static_cast<unsigned long>(b(10)) << 24), b(11),
            b(12) | b(13) << 8, b(14) | b(15) << 8);
        return std::string(line);
    };
    const std::string clean_record_line = db_entry_line(clean_slot);
    ASSERT_EQ(clean.copy.substr(clean.copy.size() - clean_record_line.size()), clean_record_line);
    std::atomic<size_t> other_entries{0};

    // One kill point: killed before that call, then run again to a verdict.
    const auto try_point = [&](const KillPoint& p, std::string& failure) {
        RunFolder folder;
        prepare(folder);
        int killed = spawn_in(folder, killed_command(p, {pmconf}), machine);
        if (!was_killed(killed)) {
            failure = "not killed (wait status " + std::to_string(killed) + ")";
            return;
        }
        Outcome o;
        for (int run = 0; run < max_reruns; ++run) {
            o = outcome_of(folder, spawn_in(folder, {pmconf}, machine));
            if (!(WIFEXITED(o.status) && WEXITSTATUS(o.status) == exit_status_hang)) break;
        }
        std::string last_line = o.output.substr(o.output.rfind('\n', o.output.size() - 2) + 1);
        // A kill while a risky step is under way is a hang to the analysis: that
        // trial counts as failed, and another method may be chosen. The slot
        // then differs from the undisturbed one; everything else must not.
        const std::string slot = o.kernel.size() == clean.kernel.size() ? o.kernel.substr(slot_at, 16) : "";
        std::string kernel_with_clean_slot = o.kernel;
        if (!slot.empty()) kernel_with_clean_slot.replace(slot_at, 16, clean_slot);
        std::string record = clean.copy.substr(0, clean.copy.size() - clean_record_line.size()) +
                             (slot.empty() ? "" : db_entry_line(slot));
        if (!WIFEXITED(o.status) || WEXITSTATUS(o.status) != 0 || !ends_with_verdict(o.output))
            failure = "the rerun ends with status " + std::to_string(WEXITSTATUS(o.status)) + ": " + last_line;
        else if (kernel_with_clean_slot != clean.kernel)
            failure = "the kernel file differs from the undisturbed run's outside the slot";
        else if (slot != clean_slot && (p.after_analysis || slot[0] == 0 || slot[0] == '\xff' || slot[2] == '\xff'))
            failure = "the slot differs from the undisturbed run's: " + db_entry_line(slot);
        else if (o.copy != record)
            failure = "the copy file holds " + std::to_string(o.copy.size()) +
                      " bytes, not the record of the slot once";
        else if (o.files != clean.files)
            failure = "other files are left: " + std::to_string(o.files.size()) + " in the folder";
        if (failure.empty() && slot != clean_slot) ++other_entries;
    };

    const size_t converged = try_every_point(machine, points, try_point);
    std::printf("%s: %zu kill points tried, %zu converged (%zu of them with a trial counted as failed)%s\n",
                machine.c_str(), points.size(), converged, other_entries.load(),
                sanitized_build ? "; sanitized build: from the write-back's lock on" : "");
}

// The default AT goes through the whole dialogue; the PS/2 is a known machine,
// configured without one.
INSTANTIATE_TEST_SUITE_P(Machines, KillAtEveryFileCall, testing::Values("at286", "ps2-386"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A pmdb run that changes one file: the files of work/ before it, its
// arguments, and the file it changes.
struct PmdbScenario {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string changed;
};

std::string copy_record(const std::string& comment, const std::string& line)
{
    return "; " + comment + "\r\n" + line + "\r\n";
}

std::vector<PmdbScenario> pmdb_scenarios()
{
    const std::string at = "db_entry 002h 002h 002h 00000h 00000h 05536306Dh 000h 00000h 00000h";
    const std::string ps2 = "db_entry 003h 003h 002h 00000h 00000h 05F222751h 000h 00000h 00000h";
    const std::string vectra = "db_entry 002h 002h 003h 00000h 00008h 000001234h 000h 00000h 00000h";
    const std::string a = copy_record("AT", at) + copy_record("Vectra", vectra);
    const std::string b = copy_record("PS/2", ps2) + copy_record("AT again", at);
    return {
        {"apply",
         {{"PMCORE.EXE", kernel_image(3000, 6, slot_bytes(2, 2, 2, 0x5536306D) + std::string(5 * 16, '\0'), 1000)},
          {"a.DB", a},
          {"b.DB", b}},
         {"apply", "a.DB", "b.DB"},
         "PMCORE.EXE"},
        {"merge_to_a_file",
         {{"a.DB", a}, {"b.DB", b}, {"ALL.DB", "; an older merge\r\n" + at + "\r\n"}},
         {"merge", "-o", "ALL.DB", "a.DB", "b.DB"},
         "ALL.DB"},
    };
}

void PrintTo(const PmdbScenario& scenario, std::ostream* os) { *os << scenario.name; }

class PmdbKilledAtEveryFileCall : public testing::TestWithParam<PmdbScenario> {};

TEST_P(PmdbKilledAtEveryFileCall, LeavesTheOldOrTheNewFileAndTheRerunEndsAsTheUndisturbedRun)
{
    if (!strace_can_trace())
        GTEST_SKIP() << "strace cannot trace processes here (not installed, or ptrace refused in this sandbox); "
                        "the crash test did not run";
    const PmdbScenario& scenario = GetParam();
    std::vector<std::string> command = {testsupport::program_path("pmdb")};
    command.insert(command.end(), scenario.args.begin(), scenario.args.end());
    const auto prepare = [&](RunFolder& folder) {
        std::filesystem::create_directory(folder.work());
        write_file(folder.root.file("keys"), "");
        for (const auto& [name, bytes] : scenario.files) write_file(folder.work() + "/" + name, bytes);
    };
    const std::string before = scenario.files.at(scenario.changed);
    const auto changed_in = [&](const RunFolder& folder) { return read_file(folder.work() + "/" + scenario.changed); };
    const auto names_in = [](const RunFolder& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.work())) names.insert(e.path().filename());
        return names;
    };

    RunFolder clean_folder;
    prepare(clean_folder);
    const std::string trace_path = clean_folder.root.file("trace");
    std::vector<std::string> traced = {strace_path, "-f", "-qq", "-o", trace_path, "-e", "trace=" + traced_calls};
    traced.insert(traced.end(), command.begin(), command.end());
    int status = spawn_in(clean_folder, traced, "at286");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(clean_folder.root.file("out"));
    const std::string after = changed_in(clean_folder);
    ASSERT_NE(after, before);
    const std::set<std::string> clean_names = names_in(clean_folder);
    std::vector<KillPoint> points = kill_points_of(read_file(trace_path), "\"a.DB\"");
    ASSERT_GT(points.size(), 5u);

    const auto try_point = [&](const KillPoint& p, std::string& failure) {
        RunFolder folder;
        prepare(folder);
        if (!was_killed(spawn_in(folder, killed_command(p, command), "at286"))) {
            failure = "not killed";
            return;
        }
        const std::string at_kill = changed_in(folder);
        if (at_kill != before && at_kill != after) {
            failure = scenario.changed + " holds neither its old nor its new bytes after the kill (" +
                      std::to_string(at_kill.size()) + " bytes)";
            return;
        }
        int rerun = spawn_in(folder, command, "at286");
        if (!WIFEXITED(rerun) || WEXITSTATUS(rerun) != 0)
            failure = "the rerun ends with wait status " + std::to_string(rerun) + ": " +
                      read_file(folder.root.file("out"));
        else if (changed_in(folder) != after)
            failure = scenario.changed + " differs from the undisturbed run's";
        else if (std::set<std::string> names = names_in(folder); names != clean_names) {
            failure = "other files are left:";
            for (const std::string& n : names)
                if (clean_names.count(n) == 0) failure += " " + n;
        }
    };
    const size_t converged = try_every_point(scenario.name, points, try_point);
    std::printf("pmdb %s: %zu kill points tried, %zu converged\n", scenario.name, points.size(), converged);
}

INSTANTIATE_TEST_SUITE_P(Runs, PmdbKilledAtEveryFileCall, testing::ValuesIn(pmdb_scenarios()),
                         [](const testing::TestParamInfo<PmdbScenario>& info) { return std::string(info.param.name); });

// A writing run traced with the files of its descriptors (strace -y): the
// kernel file's table must be synced to the medium after its last write and
// before the run goes on (closes the file, writes, creates or renames another
// file), so that a crash of the machine later cannot lose an entry the run has
// gone on from (a copy record without its table entry).
TEST(TableOnTheMedium, SyncedAfterItsWriteBeforeTheRunGoesOn)
{
    if (!strace_can_trace())
        GTEST_SKIP() << "strace cannot trace processes here (not installed, or ptrace refused in this sandbox); "
                        "the crash test did not run";
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string machine;
    };
    const std::string pmconf = testsupport::program_path("pmconf"), pmdb = testsupport::program_path("pmdb");
    const std::vector<Case> cases = {
        {"configure", {pmconf}, "at286"},
        {"configure a known machine", {pmconf}, "ps2-386"},
        {"-f", {pmconf, "-f2/2/2/0/0"}, "at286"},
        {"pmdb apply", {pmdb, "apply", "a.DB"}, "at286"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        std::filesystem::create_directory(folder.work());
        write_file(folder.root.file("keys"), keys);
        write_file(folder.work() + "/PMCORE.EXE", kernel_image(3000, 8, std::string(8 * 16, '\0'), 1000));
        write_file(folder.work() + "/a.DB",
                   copy_record("Vectra", "db_entry 002h 002h 003h 00000h 00008h 000001234h 000h 00000h 00000h"));
        const std::string trace_path = folder.root.file("trace");
        std::vector<std::string> argv = {
            strace_path, "-f",
            "-qq",       "-y",
            "-o",        trace_path,
            "-e",        "trace=openat,write,pwrite64,fsync,fdatasync,close,rename,renameat,renameat2"};
        argv.insert(argv.end(), c.command.begin(), c.command.end());
        int status = spawn_in(folder, argv, c.machine);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(folder.root.file("out"));

        std::vector<std::string> calls;
        std::stringstream in(read_file(trace_path));
        for (std::string line; std::getline(in, line);)
            calls.push_back(line.substr(line.find_first_not_of("0123456789 ")));
        const auto on_kernel = [](const std::string& call) { return call.find("/PMCORE.EXE>") != std::string::npos; };
        const auto is = [](const std::string& call, std::initializer_list<const char*> names) {
            for (const char* n : names)
                if (call.rfind(std::string(n) + "(", 0) == 0) return true;
            return false;
        };
        size_t last_write = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (on_kernel(calls[i]) && is(calls[i], {"write", "pwrite64"})) last_write = i;
        ASSERT_LT(last_write, calls.size()) << "the run wrote no table";
        size_t goes_on = calls.size(), synced = calls.size();
        for (size_t i = last_write + 1; i < calls.size() && goes_on == calls.size(); ++i) {
            const std::string& call = calls[i];
            if (on_kernel(call) && is(call, {"fsync", "fdatasync"}) && synced == calls.size()) synced = i;
            const bool creates = is(call, {"openat"}) && call.find("O_CREAT") != std::string::npos;
            if ((on_kernel(call) && is(call, {"close"})) || is(call, {"rename", "renameat", "renameat2"}) || creates ||
                (!on_kernel(call) && is(call, {"write", "pwrite64"})))
                goes_on = i;
        }
        ASSERT_LT(goes_on, calls.size()) << "the kernel file is never closed";
        EXPECT_LT(synced, goes_on) << "the table is not synced before " << calls[goes_on];
    }
}

}  // namespace
