// Pseudo-terminal and pipe runners for the end-to-end tests.
#include "tests/support/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/support/blocked_reader.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

int decode_status(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// In the child: environment, folder, then the program. Never returns.
[[noreturn]] void exec_program(const std::string& path, const SessionOptions& options)
{
    signal(SIGPIPE, SIG_DFL);  // the runner ignores it; the program must not inherit that
    if (options.raw_cp852)
        setenv("EXERCISES_RAW_CP852", "1", 1);
    else
        unsetenv("EXERCISES_RAW_CP852");
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);

    std::vector<char*> argv;
    static const char shell[] = "/bin/bash";
    static const char job_script[] = "set -m; \"$@\"; echo '[stopped]'; read -r _; fg; echo \"[ended $?]\"";
    if (options.as_shell_job) {
        for (const char* word : {shell, "-c", job_script, "job"}) argv.push_back(const_cast<char*>(word));
    }
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for pid until the deadline; kills it when the deadline passes.
int reap(int pid, Clock::time_point deadline)
{
    int status = 0;
    while (true) {
        int r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return decode_status(status);
        if (r < 0) return -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(2000);
    }
}

// Writes the bytes, waiting while the terminal's input is full, but not past the
// deadline: a program that stops reading must not hang the test.
void write_all(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if ((errno == EINTR || errno == EAGAIN) && Clock::now() < deadline) {
                usleep(1000);
                continue;
            }
            return;  // the program is gone or stopped reading; what it read decides the test
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

std::string program_path(std::string_view name)
{
    if (name.find('/') != std::string_view::npos) return std::string(name);
    return std::string(TEST_BIN_DIR) + "/" + std::string(name);
}

PtySession::PtySession(std::string_view program, SessionOptions options) : timeout_(options.timeout)
{
    std::string path = program_path(program);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_fd_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) exec_program(path, options);
    fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
    char terminal_path[64];
    struct stat terminal {};
    if (ptsname_r(master_fd_, terminal_path, sizeof terminal_path) == 0 && stat(terminal_path, &terminal) == 0)
        terminal_ = terminal.st_rdev;
}

PtySession::~PtySession()
{
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_fd_ >= 0) close(master_fd_);
}

void PtySession::type(std::string_view bytes) { write_all(master_fd_, bytes, Clock::now() + timeout_); }

bool PtySession::answer(std::string_view prompt, std::string_view keys)
{
    if (!wait_for(prompt) || !wait_until_reading()) return false;
    type(keys);
    return true;
}

void PtySession::type_end_of_input() { write_all(master_fd_, "\x04", Clock::now() + timeout_); }

void PtySession::send_signal(int signal_number)
{
    if (!exited_ && pid_ > 0) kill(pid_, signal_number);
}

void PtySession::signal_front_group(int signal_number)
{
    const pid_t group = tcgetpgrp(master_fd_);  // the controller side reports its terminal's
    if (!exited_ && group > 0) kill(-group, signal_number);
}

// The controller side of a pseudo-terminal reports the settings of its terminal side.
unsigned long PtySession::local_modes() const
{
    termios t{};
    if (tcgetattr(master_fd_, &t) != 0) return 0;
    return t.c_lflag;
}

bool PtySession::modes_become(unsigned long modes, unsigned long mask)
{
    const auto deadline = Clock::now() + timeout_;
    while ((local_modes() & mask) != modes) {
        take_pending_output();
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Moves what the program wrote into output_; false once the terminal is closed
// (the program ended) or the deadline passed.
bool PtySession::pump(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    struct pollfd p {
        master_fd_, POLLIN, 0
    };
    int r = poll(&p, 1, static_cast<int>(left));
    if (r <= 0) return r < 0 && errno == EINTR;
    return read_output();
}

// One read of what is there; false once the terminal is closed.
bool PtySession::read_output()
{
    char buf[4096];
    ssize_t n = read(master_fd_, buf, sizeof buf);
    if (n > 0) {
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    terminal_closed_ = true;  // EIO: the slave side is closed
    return false;
}

// Reads what the program has written so far, without waiting.
void PtySession::take_pending_output()
{
    struct pollfd p {
        master_fd_, POLLIN, 0
    };
    while (poll(&p, 1, 0) > 0 && read_output()) {
    }
}

bool PtySession::wait_for(std::string_view text)
{
    auto deadline = Clock::now() + timeout_;
    while (output_.find(text) == std::string::npos) {
        if (!pump(deadline)) return output_.find(text) != std::string::npos;
    }
    return true;
}

// forkpty makes the program a session leader, so the session's id is its pid.
bool PtySession::wait_until_reading()
{
    if (exited_ || terminal_ == 0) return false;
    const auto deadline = Clock::now() + timeout_;
    // Frequent looks at first, since the program is usually about to read; then
    // fewer, to leave the machine to the program.
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        take_pending_output();
        if (terminal_closed_) return false;
        if (session_blocked_reading(pid_, terminal_)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(8));
    }
}

bool PtySession::ends_within(std::chrono::milliseconds time)
{
    if (exited_) return true;
    const auto deadline = Clock::now() + time;
    while (pump(deadline)) {
    }
    return terminal_closed_;
}

int PtySession::wait_exit()
{
    if (exited_) return exit_status_;
    auto deadline = Clock::now() + timeout_;
    while (pump(deadline)) {
    }
    exit_status_ = reap(pid_, deadline);
    exited_ = true;
    // Output written just before the end may still be queued on the master.
    while (true) {
        char buf[4096];
        ssize_t n = read(master_fd_, buf, sizeof buf);
        if (n <= 0) break;
        output_.append(buf, static_cast<size_t>(n));
    }
    return exit_status_;
}

PipeRun run_with_pipes(std::string_view program, std::string_view input, SessionOptions options)
{
    std::string path = program_path(program);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    int pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setsid();  // no controlling terminal: the program must not find one
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        exec_program(path, options);
    }
    close(in[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);

    PipeRun run;
    auto deadline = Clock::now() + options.timeout;
    std::string_view pending = input;
    bool input_open = true;
    if (pending.empty()) {
        close(in[1]);
        input_open = false;
    }
    while (Clock::now() < deadline) {
        struct pollfd fds[2] = {{out[0], POLLIN, 0}, {input_open ? in[1] : -1, POLLOUT, 0}};
        int r = poll(fds, 2, 50);
        if (r < 0 && errno != EINTR) break;
        if (input_open && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], pending.data(), pending.size());
            if (n > 0) pending.remove_prefix(static_cast<size_t>(n));
            if (n < 0 && errno != EAGAIN) pending = {};
            if (pending.empty()) {
                close(in[1]);
                input_open = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0) {
                run.output.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) break;  // the program closed its output
        }
    }
    if (input_open) close(in[1]);
    close(out[0]);
    run.exit_status = reap(pid, deadline);
    return run;
}

}  // namespace testsupport
