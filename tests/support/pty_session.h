// Runs a built program on a pseudo-terminal and types at it as a user would.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

// Full path of a deliverable in the build's bin/ folder.
std::string program_path(std::string_view name);

struct SessionOptions {
    std::vector<std::string> args;                         // after the program name
    std::vector<std::pair<std::string, std::string>> env;  // added to the environment
    std::string working_directory;                         // empty: the test's own
    bool raw_cp852 = true;                                 // sets EXERCISES_RAW_CP852=1
    std::chrono::milliseconds timeout{10000};              // for every wait below
    // Starts the program as a job of a shell with job control (bash, `set -m`), as
    // a user at a shell does: the job has the terminal in front and can be
    // stopped. When it stops the shell prints "[stopped]" and reads a line; that
    // line brings it to the front again (`fg`), and at its end the shell prints
    // "[ended <status>]".
    bool as_shell_job = false;
};

class PtySession {
public:
    PtySession(std::string_view program, SessionOptions options = {});
    ~PtySession();  // kills the program if it still runs
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Types bytes on the terminal; gives up on the rest after the timeout when the
    // program reads no more.
    void type(std::string_view bytes);
    // A user's answer to a prompt: waits for the prompt text, then until the program
    // waits for input (wait_until_reading), then types the keys. False when a wait
    // fails. Keys typed at once after the prompt could be lost: a DOS key read
    // empties the type-ahead after its prompt, and a line read sets its terminal
    // mode (Ctrl-C as a key) only after its prompt.
    bool answer(std::string_view prompt, std::string_view keys);
    // Ends the terminal's input (Ctrl-D at the start of a line in canonical mode).
    void type_end_of_input();

    // Sends a signal to the program (nothing once it has been reaped).
    void send_signal(int signal_number);
    // Sends a signal to the process group in front on the terminal, as the
    // terminal does for the interrupt and stop keys.
    void signal_front_group(int signal_number);
    // The local modes (termios c_lflag: ICANON, ECHO, ISIG, ...) of the program's
    // terminal as they stand, also after the program ended.
    unsigned long local_modes() const;

    // Waits until the terminal's local modes, masked by `mask`, are `modes` (a
    // program changes them when it continues, say); false on timeout.
    bool modes_become(unsigned long modes, unsigned long mask);

    // Reads the screen output until it contains text (counted from the start of
    // the session); false on timeout or when the program ended first.
    bool wait_for(std::string_view text);

    // Waits until the program sits blocked reading its terminal: a thread of the
    // program, or of a process it started (as a wrapper shell does), asleep in a
    // read, readv, poll, ppoll, select or pselect6 that waits for the terminal's
    // input, as /proc/<pid>/task/<tid>/syscall shows. What the program did after
    // its last output before that read (emptying the type-ahead, setting its
    // terminal mode) is then done, however long the machine kept it from running.
    // The screen output is read meanwhile. False on timeout or once it ended.
    // Call it once output shows that the program took the keys typed last (a
    // prompt after them): until it wakes up to take them, a program still asleep
    // in the read that they end looks the same.
    bool wait_until_reading();

    // Reads the screen output for the given time; true when the program ended
    // within it, false when it still runs (it is waiting, say, for a key).
    bool ends_within(std::chrono::milliseconds time);

    // Waits for the program to end and returns its exit status (128 + signal when
    // killed by one, -1 on timeout). Everything it wrote is then in output().
    int wait_exit();

    // Everything the program (and the terminal's echo) wrote so far.
    const std::string& output() const { return output_; }

private:
    bool pump(std::chrono::steady_clock::time_point deadline);
    bool read_output();
    void take_pending_output();

    int master_fd_ = -1;
    int pid_ = -1;
    dev_t terminal_ = 0;  // the device number of the program's side of the terminal
    int exit_status_ = -1;
    bool exited_ = false;
    bool terminal_closed_ = false;  // the program's side of the terminal is gone
    std::chrono::milliseconds timeout_;
    std::string output_;
};

// Runs a program with the given standard input bytes on a pipe (no terminal) and
// captures standard output; for tests of redirected use.
struct PipeRun {
    std::string output;
    int exit_status = -1;
};
PipeRun run_with_pipes(std::string_view program, std::string_view input, SessionOptions options = {});

}  // namespace testsupport
