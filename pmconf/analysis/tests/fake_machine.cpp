// The stand-ins for the console, files and data segment.
#include "analysis/tests/fake_machine.h"

#include <algorithm>
#include <cstring>

namespace pmconf_test {

// Serves keys from a string and files from a map, and wires one object in as memory, stack,
// console and files of an AnalysisRun. An open handle stores only a name and a position, so
// contents are looked up in the map at each read or write. Calls that change files do their work
// first and count themselves afterwards, which is where a planned crash is thrown.
uint8_t FakeConsole::dos_flush_and_read_key()
{
    if (keys.empty()) throw ProgramExit{130};
    char c = keys.front();
    keys.erase(0, 1);
    printed += c;
    return static_cast<uint8_t>(c);
}

void FakeFiles::count_file_call()
{
    // Counts from 1, so a crash number of 0 never matches.
    if (++file_calls == crash_after_file_call) throw Crashed{};
}

pmconf::DosHandle FakeFiles::dos_open_read(const char* name)
{
    if (!files.count(name)) return -2;
    open_[next_handle_] = Open{name, 0};
    return next_handle_++;
}

pmconf::DosHandle FakeFiles::dos_create(const char* name)
{
    if (fail_create || read_only[name]) return -5;
    files[name].clear();
    open_[next_handle_] = Open{name, 0};
    count_file_call();
    return next_handle_++;
}

int FakeFiles::dos_delete(const char* name)
{
    if (!files.count(name)) return -2;
    if (read_only[name]) return -5;
    files.erase(name);
    count_file_call();
    return 0;
}

int FakeFiles::dos_rename(const char* from, const char* to)
{
    if (!files.count(from)) return -2;
    // Under the DOS rule any existing target is refused; otherwise only a read-only one.
    if (files.count(to) && (!rename_replaces || read_only[to])) return -5;
    files[to] = files[from];
    files.erase(from);
    count_file_call();
    return 0;
}

int FakeFiles::dos_read(pmconf::DosHandle h, void* buffer, uint16_t count)
{
    Open& o = open_.at(h);
    const std::string& f = files.at(o.name);
    size_t n = std::min<size_t>(count, f.size() - o.position);
    std::memcpy(buffer, f.data() + o.position, n);
    o.position += n;
    return static_cast<int>(n);
}

int FakeFiles::dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count)
{
    Open& o = open_.at(h);
    // A limit of 0 stores nothing; a negative one is no limit.
    size_t n = short_write >= 0 ? std::min<size_t>(count, short_write) : count;
    files.at(o.name).append(static_cast<const char*>(buffer), n);
    count_file_call();
    return static_cast<int>(n);
}

bool FakeFiles::dos_close(pmconf::DosHandle h)
{
    bool closed = open_.erase(h) == 1;
    count_file_call();
    return closed;
}

FakeMachine::FakeMachine() : data_(8192, 0)
{
    // Roles not set below stay null.
    pmconf::MachineServices roles{};
    roles.memory = this;
    roles.stack = this;
    roles.console = this;
    roles.files = this;
    analysis_ = std::make_unique<pmconf::AnalysisRun>(roles, settings_, checksum_);
}

}  // namespace pmconf_test
