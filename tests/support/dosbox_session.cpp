// DOSBox runner of the DOS tests (see dosbox_session.h).
#include "tests/support/dosbox_session.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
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

// The wall-clock limit of a run as a multiple of its processor-time limit.
constexpr long wall_clock_factor = 4;

// The batch file's last line under DOSBox-X, which ends the runner.
constexpr char dosbox_x_end_line[] = "RUN.BAT has ended";
// How often a session starts DOSBox-X again after it failed inside itself
// (tests/dosbox_x/run.mjs).
constexpr int dosbox_x_restarts = 3;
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
    spill(fs::path(folder_) / "dosbox.conf",
          filled_template({{"@CPUTYPE@", settings_.cputype},
                           {"@CYCLES@", cycles},
                           {"@XMS@", settings_.xms ? "true" : "false"},
                           {"@EMS@", settings_.ems ? "true" : "false"},
                           // DOSBox-X's drive is the runner's copy of the folder.
                           {"@DRIVE@", x ? std::string(".") : "\"" + drive_ + "\""}}));

    std::string as_user;
    if (settings_.unprivileged && geteuid() == 0) {
        for (const std::string& dir : {folder_, drive_}) fs::permissions(dir, fs::perms::all);
        for (const auto& e : fs::recursive_directory_iterator(drive_)) {
            if (e.is_directory())
                fs::permissions(e.path(), fs::perms::all);
            else if ((e.status().permissions() & fs::perms::owner_write) != fs::perms::none)
                fs::permissions(e.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_write |
                                              fs::perms::others_read | fs::perms::others_write);
        }
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    // The limit is DOSBox's processor time (ulimit -t: SIGKILL when it is used
    // up), which a hung guest spends at once and a loaded or paused host does
    // not: a wall-clock limit killed sound runs on a busy machine. A guest
    // that hangs without spending processor time still meets the wall clock,
    // at a multiple of the limit; a hung guest ignores SIGTERM, so timeout's
    // -k follows up with SIGKILL.
    long cpu_seconds = static_cast<long>(limit.count());
    long wall_seconds = wall_clock_factor * cpu_seconds;
    std::string emulator = x ? "'" + node_path() + "' '" + std::string(DOSBOX_X_RUNNER) + "' . '" +
                                   std::string(dosbox_x_end_line) + "'"
                             : "'" + dosbox_path() + "' -conf dosbox.conf -exit";
    std::string command = "cd '" + folder_ + "' && ulimit -t " + std::to_string(cpu_seconds) + " && HOME='" + folder_ +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + as_user + "timeout -k 5 " +
                          std::to_string(wall_seconds) + " " + emulator + " >>dosbox.log 2>&1";
    spill(fs::path(folder_) / "dosbox.log", "");
    int status = std::system(command.c_str());
    // DOSBox-X that failed inside itself left the drive as it was: it starts
    // again, with the log of the failed start kept in front.
    for (int again = 0; x && again < dosbox_x_restarts && WIFEXITED(status) && WEXITSTATUS(status) == 3; ++again)
        status = std::system(command.c_str());
    log_ = slurp(fs::path(folder_) / "dosbox.log");

    for (size_t i = 0; i < results_.size(); ++i) {
        results_[i].output = slurp(find_case_insensitive(drive_, "OUT" + std::to_string(i) + ".TXT"));
        fs::path rc = find_case_insensitive(drive_, "RC" + std::to_string(i) + ".TXT");
        results_[i].errorlevel = fs::exists(rc) ? std::atoi(slurp(rc).c_str()) : -1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
