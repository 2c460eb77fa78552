// Runs of the built pmdb: standard input, output and error through files.
#include "pmdb/tests/pmdb_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

#include "tests/support/pty_session.h"

// Runs a program of the build to its end and returns what it printed and how it ended. run_pmdb
// passes on to run_built, which writes the input to a file, starts the program in the given folder
// with its three standard streams bound to files, waits, and reads output and error back. With
// files instead of pipes a large output cannot block the program while the caller waits.
extern char** environ;

namespace pmdb_test {

PmdbResult run_pmdb(const pmconf_test::ScratchDir& dir, const std::vector<std::string>& args, const std::string& input)
{
    return run_built("pmdb", dir, args, input);
}

PmdbResult run_built(const std::string& name, const pmconf_test::ScratchDir& dir, const std::vector<std::string>& args,
                     const std::string& input)
{
    // The streams get a folder of their own, so tests that list dir do not find these files there.
    pmconf_test::ScratchDir io;
    const std::string in = io.file("in"), out = io.file("out"), err = io.file("err");
    pmconf_test::write_file(in, input);

    const std::string program = testsupport::program_path(name);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    // Death by a signal becomes 128 plus its number, as shells report it: 139 for signal 11.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {pmconf_test::read_file(out), pmconf_test::read_file(err), code};
}

}  // namespace pmdb_test
