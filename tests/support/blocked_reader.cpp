// Which system call a thread sleeps in, and on which descriptors, as /proc shows it:
// /proc/<pid>/task/<tid>/syscall holds the call's number and arguments while the
// thread is blocked ("running" otherwise), and the descriptors a poll or select
// waits on are read from the thread's memory.
#include "tests/support/blocked_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// More descriptors than any of our programs waits on at once.
constexpr unsigned long kMostPolled = 64;
// Wrappers within wrappers deeper than this are not looked into.
constexpr int kDeepestWrapper = 4;

std::string read_small_file(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The processes whose session is `session`, from the stat file of every process.
std::vector<pid_t> session_members(pid_t session)
{
    std::vector<pid_t> members;
    DIR* proc = opendir("/proc");
    if (!proc) return members;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == session) continue;
        // After the name in parentheses, which may itself hold any byte:
        // state, parent, process group, session.
        const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
        const size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;
        char state = 0;
        int parent = 0, group = 0, member_of = 0;
        if (std::sscanf(stat.c_str() + name_end + 1, " %c %d %d %d", &state, &parent, &group, &member_of) == 4 &&
            member_of == session)
            members.push_back(pid);
    }
    closedir(proc);
    return members;
}

// The children of each thread of pid, and theirs, into `into`; false when the
// kernel keeps no list of children.
bool add_descendants(pid_t pid, std::vector<pid_t>& into, int depth = 0)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return true;  // ended meanwhile
    bool listed = true;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = tasks + "/" + entry->d_name + "/children";
        if (access(path.c_str(), F_OK) != 0) {
            listed = false;
            break;
        }
        std::istringstream children(read_small_file(path));
        for (pid_t child; children >> child;) {
            into.push_back(child);
            if (depth < kDeepestWrapper) add_descendants(child, into, depth + 1);
        }
    }
    closedir(dir);
    return listed;
}

// The processes the session leader started: its descendants where the kernel
// lists children (cheap), else every process of its session (which also finds
// one whose parent has ended, but reads a file of every process on the machine).
std::vector<pid_t> started_by(pid_t leader)
{
    std::vector<pid_t> started;
    if (add_descendants(leader, started)) return started;
    return session_members(leader);
}

bool is_the_terminal(pid_t pid, long fd, dev_t terminal)
{
    if (fd < 0) return false;
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(), &st) != 0) return false;
    return S_ISCHR(st.st_mode) && (st.st_rdev == terminal || st.st_rdev == makedev(5, 0));
}

bool read_memory(pid_t pid, unsigned long address, void* into, size_t size)
{
    iovec local{into, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool polls_the_terminal(pid_t pid, unsigned long fds_at, unsigned long count, dev_t terminal)
{
    std::vector<pollfd> fds(std::min(count, kMostPolled));
    if (fds.empty() || !read_memory(pid, fds_at, fds.data(), fds.size() * sizeof(pollfd))) return false;
    return std::any_of(fds.begin(), fds.end(),
                       [&](const pollfd& p) { return (p.events & POLLIN) && is_the_terminal(pid, p.fd, terminal); });
}

bool selects_the_terminal(pid_t pid, unsigned long count, unsigned long read_set_at, dev_t terminal)
{
    fd_set set;
    FD_ZERO(&set);
    count = std::min<unsigned long>(count, FD_SETSIZE);
    if (count == 0 || read_set_at == 0 || !read_memory(pid, read_set_at, &set, (count + 7) / 8)) return false;
    for (unsigned long fd = 0; fd < count; ++fd)
        if (FD_ISSET(static_cast<int>(fd), &set) && is_the_terminal(pid, static_cast<long>(fd), terminal)) return true;
    return false;
}

// The call a blocked thread sleeps in, with its first arguments; nothing when the
// thread runs, or its call cannot be read.
struct BlockedCall {
    long number = -1;
    std::array<unsigned long, 3> args{};
};

bool blocked_call(const std::string& task, BlockedCall& call)
{
    const std::string text = read_small_file(task + "/syscall");
    return std::sscanf(text.c_str(), "%ld %lx %lx %lx", &call.number, &call.args[0], &call.args[1], &call.args[2]) == 4;
}

bool thread_waits_on_terminal(pid_t pid, const std::string& task, dev_t terminal)
{
    BlockedCall call;
    if (!blocked_call(task, call)) return false;
    switch (call.number) {
    case SYS_read:
    case SYS_readv: return is_the_terminal(pid, static_cast<long>(call.args[0]), terminal);
#ifdef SYS_poll
    case SYS_poll:
#endif
    case SYS_ppoll: return polls_the_terminal(pid, call.args[0], call.args[1], terminal);
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_pselect6: return selects_the_terminal(pid, call.args[0], call.args[1], terminal);
    default: return false;
    }
}

bool process_waits_on_terminal(pid_t pid, dev_t terminal)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return false;
    bool waits = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (thread_waits_on_terminal(pid, tasks + "/" + entry->d_name, terminal)) {
            waits = true;
            break;
        }
    }
    closedir(dir);
    return waits;
}

}  // namespace

bool session_blocked_reading(pid_t session, dev_t terminal)
{
    // The leader first: without a wrapper shell it is the program itself.
    if (process_waits_on_terminal(session, terminal)) return true;
    const std::vector<pid_t> started = started_by(session);
    return std::any_of(started.begin(), started.end(),
                       [&](pid_t pid) { return process_waits_on_terminal(pid, terminal); });
}

}  // namespace testsupport
