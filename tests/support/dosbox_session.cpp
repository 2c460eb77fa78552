// DOSBox runner of the DOS tests (see dosbox_session.h).
#include "tests/support/dosbox_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace dostest {
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// DOSBox may change the case of the names that DOS programs create.
fs::path find_case_insensitive(const fs::path& folder, const std::string& name)
{
    auto lower = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (lower(entry.path().filename().string()) == lower(name)) return entry.path();
    }
    return folder / name;
}

void spill(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The recorded errorlevel: "if errorlevel N" is true for N and above, so the
// batch file tests from the top down and writes the first level that holds.
void add_errorlevel_lines(std::vector<std::string>& batch, size_t index)
{
    std::string rc = "RC" + std::to_string(index) + ".TXT";
    std::string done = "D" + std::to_string(index);
    for (int level = 254; level >= 1; --level) {
        batch.push_back("if errorlevel " + std::to_string(level) + " goto L" + std::to_string(index) + "_" +
                        std::to_string(level));
    }
    batch.push_back("echo 0 >" + rc);
    batch.push_back("goto " + done);
    for (int level = 254; level >= 1; --level) {
        batch.push_back(":L" + std::to_string(index) + "_" + std::to_string(level));
        batch.push_back("echo " + std::to_string(level) + " >" + rc);
        batch.push_back("goto " + done);
    }
    batch.push_back(":" + done);
}

// A run is ended as stalled when its processor time grew by less than this in
// the last stall_window of wall-clock time: an emulator runs its guest flat out
// (a hung guest too), so only an emulator that hangs itself spends nothing,
// while the busiest host still gives a running one far more than this.
constexpr auto stall_window = std::chrono::seconds(60);
constexpr double stall_processor_seconds = 0.5;
constexpr auto watch_step = std::chrono::milliseconds(50);

// Processor time, user and system, that process `pid` (all its threads) has
// spent so far; negative once it is gone.
double processor_seconds(pid_t pid)
{
    std::string stat = [&] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The fields after the command name, which is in parentheses and may hold anything.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

// How one start of the emulator ended.
struct StartOutcome {
    int exit_status = -1;  // its exit status, -1 when it did not exit by itself
    std::string killed;    // why it was killed, when it was
    double processor_seconds = 0;
    double wall_seconds = 0;

    std::string describe() const
    {
        char times[96];
        snprintf(times, sizeof times, "%.1f s of processor time in %.1f s", processor_seconds, wall_seconds);
        if (!killed.empty()) return "killed: " + killed + " (" + times + ")";
        return "exit status " + std::to_string(exit_status) + " (" + times + ")";
    }
};

// Runs `argv` in `folder` with `environment` added, its output appended to
// `log_path`, and watches it: killed once it has spent `limit` of processor
// time, or when it spends next to none for stall_window. Both bounds follow
// the work the emulator does, not how long a busy host takes to do it.
StartOutcome run_watched(const std::vector<std::string>& argv, const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::string& log_path, std::chrono::seconds limit)
{
    StartOutcome outcome;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the emulator");
    if (pid == 0) {
        setpgid(0, 0);
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // The kernel's bound too, a little past the watcher's, should the
        // watcher itself be gone.
        const rlim_t cpu = static_cast<rlim_t>(limit.count()) + 5;
        rlimit bound{cpu, cpu};
        setrlimit(RLIMIT_CPU, &bound);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    double progress_mark = 0;
    auto progress_at = started;
    int status = 0;
    while (true) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const auto now = std::chrono::steady_clock::now();
        const double spent = processor_seconds(pid);
        if (spent >= 0) outcome.processor_seconds = spent;
        if (outcome.killed.empty()) {
            if (spent >= static_cast<double>(limit.count())) {
                outcome.killed = "it spent its limit of " + std::to_string(limit.count()) +
                                 " s of processor time (a hung guest)";
            } else if (now - progress_at >= stall_window) {
                if (spent - progress_mark < stall_processor_seconds)
                    outcome.killed = "it spent almost no processor time for " +
                                     std::to_string(std::chrono::seconds(stall_window).count()) +
                                     " s (a hung emulator)";
                progress_mark = spent;
                progress_at = now;
            }
            if (!outcome.killed.empty()) kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(watch_step);
    }
    outcome.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (WIFEXITED(status) && outcome.killed.empty()) outcome.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && outcome.killed.empty())
        outcome.killed = "signal " + std::to_string(WTERMSIG(status)) +
                         (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGXCPU ? " (the processor-time bound)"
                                                                                     : "");
    return outcome;
}

void append(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::app);
    out << text;
}

// The batch file's last line under DOSBox-X, which ends the runner.
constexpr char dosbox_x_end_line[] = "RUN.BAT has ended";
// How often a session starts DOSBox-X again after it failed inside itself
// (pmconf/dos/tests/dosbox_x/run.mjs: exit status 3). Nothing else is retried.
// The failure follows the host's load: on a busy host the same session failed
// at the same place in four starts within 16 s, so the starts are spread out,
// each pause longer than the one before.
constexpr int dosbox_x_restarts = 5;
constexpr auto dosbox_x_restart_pause = std::chrono::seconds(3);
// Fast enough for the tests, and the same pace on any host.
constexpr char dosbox_x_cycles[] = "fixed 30000";

// The configuration from the one template of the DOS tests (dosbox.conf.in).
std::string filled_template(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = slurp(DOSBOX_CONF_TEMPLATE);
    if (text.empty()) throw std::runtime_error("cannot read " + std::string(DOSBOX_CONF_TEMPLATE));
    for (const auto& [name, value] : values) {
        for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    }
    return text;
}

std::string node_path()
{
    for (const char* candidate : {"/usr/bin/node", "/usr/bin/nodejs", "/usr/local/bin/node"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace

std::string dosbox_path()
{
    for (const char* candidate : {"/usr/bin/dosbox", "/usr/local/bin/dosbox"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return "";
}

std::string dosbox_x_missing()
{
    if (node_path().empty()) return "Node.js is not installed (scripts/setup.sh)";
    fs::path package = fs::path(DOSBOX_X_RUNNER).parent_path() / "node_modules" / "emulators" / "package.json";
    if (!fs::exists(package))
        return "the npm package emulators is not installed in " + package.parent_path().parent_path().string() +
               " (scripts/setup.sh)";
    return "";
}

std::string dos_program(const std::string& name) { return std::string(DOS_PROGRAM_DIR) + "/" + name; }

DosboxSession::DosboxSession(MachineSettings settings) : settings_(std::move(settings))
{
    std::string pattern = (fs::temp_directory_path() / "dosbox-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    folder_ = pattern;
    drive_ = folder_ + "/c";
    fs::create_directory(drive_);
}

DosboxSession::~DosboxSession()
{
    std::error_code ignored;
    if (std::getenv("KEEP_DOSBOX_SCRATCH") == nullptr) fs::remove_all(folder_, ignored);
}

void DosboxSession::copy_in(const std::string& host_path, const std::string& dos_name)
{
    fs::copy_file(host_path, fs::path(drive_) / dos_name, fs::copy_options::overwrite_existing);
}

void DosboxSession::write_file(const std::string& dos_name, const std::string& bytes)
{
    spill(fs::path(drive_) / dos_name, bytes);
}

size_t DosboxSession::add_command(const std::string& command_line, const std::string& keys)
{
    size_t index = results_.size();
    results_.emplace_back();
    std::string in = "IN" + std::to_string(index) + ".TXT";
    std::string out = "OUT" + std::to_string(index) + ".TXT";
    write_file(in, keys);
    batch_.push_back(command_line + " <" + in + " >" + out);
    add_errorlevel_lines(batch_, index);
    return index;
}

void DosboxSession::add_batch_line(const std::string& line) { batch_.push_back(line); }

bool DosboxSession::run(std::chrono::seconds limit)
{
    const bool x = settings_.emulator == Emulator::dosbox_x;
    std::string batch = "@echo off\r\n";
    for (const auto& line : batch_) batch += line + "\r\n";
    // DOSBox-X's runner ends the session when the console shows the last line.
    batch += x ? "echo " + std::string(dosbox_x_end_line) + "\r\n" : "exit\r\n";
    write_file("RUN.BAT", batch);

    std::string cycles = settings_.cycles;
    if (cycles.empty()) cycles = x ? dosbox_x_cycles : "max";
    std::string conf = filled_template({{"@CPUTYPE@", settings_.cputype},
                                        {"@CYCLES@", cycles},
                                        {"@XMS@", settings_.xms ? "true" : "false"},
                                        {"@EMS@", settings_.ems ? "true" : "false"},
                                        // DOSBox-X's drive is the runner's copy of the folder.
                                        {"@DRIVE@", x ? std::string(".") : "\"" + drive_ + "\""}});
    if (!settings_.fpu) {
        // Into the [cpu] section, which holds the cputype.
        const size_t cpu_line = conf.find("\ncputype=");
        if (cpu_line == std::string::npos) throw std::runtime_error("the DOSBox template has no cputype line");
        conf.insert(cpu_line + 1, "fpu=false\n");
    }
    spill(fs::path(folder_) / "dosbox.conf", conf);

    std::vector<std::string> argv;
    if (settings_.unprivileged && geteuid() == 0) {
        for (const std::string& dir : {folder_, drive_}) fs::permissions(dir, fs::perms::all);
        for (const auto& e : fs::recursive_directory_iterator(drive_)) {
            if (e.is_directory())
                fs::permissions(e.path(), fs::perms::all);
            else if ((e.status().permissions() & fs::perms::owner_write) != fs::perms::none)
                fs::permissions(e.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_write |
                                              fs::perms::others_read | fs::perms::others_write);
        }
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    if (x) {
        for (const std::string& a :
             {node_path(), std::string(DOSBOX_X_RUNNER), std::string("."), std::string(dosbox_x_end_line)})
            argv.push_back(a);
    } else {
        for (const std::string& a :
             {dosbox_path(), std::string("-conf"), std::string("dosbox.conf"), std::string("-exit")})
            argv.push_back(a);
    }
    const fs::path log_path = fs::path(folder_) / "dosbox.log";
    spill(log_path, "");
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"HOME", folder_}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    // Each start's outcome goes into the log, which the tests print on failure.
    // DOSBox-X that failed inside itself left the drive as it was: it starts
    // again, with the log of the failed start kept in front.
    StartOutcome outcome;
    for (int start = 1;; ++start) {
        outcome = run_watched(argv, folder_, environment, log_path.string(), limit);
        append(log_path, "\n[session] start " + std::to_string(start) + ": " + outcome.describe() + "\n");
        const bool failed_inside = x && outcome.exit_status == 3;
        if (!failed_inside) break;
        if (start > dosbox_x_restarts) {
            append(log_path,
                   "[session] DOSBox-X failed inside itself on every one of " + std::to_string(start) + " starts\n");
            break;
        }
        std::this_thread::sleep_for(dosbox_x_restart_pause * start);
    }
    log_ = slurp(fs::path(folder_) / "dosbox.log");

    for (size_t i = 0; i < results_.size(); ++i) {
        results_[i].output = slurp(find_case_insensitive(drive_, "OUT" + std::to_string(i) + ".TXT"));
        fs::path rc = find_case_insensitive(drive_, "RC" + std::to_string(i) + ".TXT");
        results_[i].errorlevel = fs::exists(rc) ? std::atoi(slurp(rc).c_str()) : -1;
    }
    return outcome.exit_status == 0;
}

bool DosboxSession::has_file(const std::string& dos_name) const
{
    return fs::exists(find_case_insensitive(drive_, dos_name));
}

std::string DosboxSession::read_file(const std::string& dos_name) const
{
    return slurp(find_case_insensitive(drive_, dos_name));
}

}  // namespace dostest
