// The in-place update of a kernel file's table under an exclusive lock.
#include "kernel_update.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kernel_db.h"
#include "kernel_db_report.h"

namespace pmdb {

namespace {

// Another program's write-back holds the lock for a moment; one that holds it
// longer is reported instead of waited for.
constexpr auto lock_wait = std::chrono::seconds(5);
constexpr auto lock_poll = std::chrono::milliseconds(20);

// The lock, or false with the message printed.
bool lock_exclusively(int fd, const std::string& name, std::FILE* err)
{
    auto deadline = std::chrono::steady_clock::now() + lock_wait;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            std::fprintf(err, "pmdb: cannot lock %s: %s; nothing written\n", name.c_str(), std::strerror(errno));
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(err, "pmdb: %s is locked by another program; nothing written\n", name.c_str());
            return false;
        }
        std::this_thread::sleep_for(lock_poll);
    }
}

// A file the user marked read-only is refused even where the open would succeed
// (as root); only a plain file can be changed in place.
bool writable_plain_file(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool write_slot(int fd, long table_offset, const SlotWrite& w)
{
    off_t at = static_cast<off_t>(table_offset) + static_cast<off_t>(w.slot) * static_cast<off_t>(sizeof w.entry);
    ssize_t put = pwrite(fd, &w.entry, sizeof w.entry, at);
    return put == static_cast<ssize_t>(sizeof w.entry);
}

}  // namespace

KernelUpdate update_kernel_table(const std::string& name, std::FILE* err, const DecideWrites& decide)
{
    std::FILE* file;
    pmconf::OpenStatus opened = pmconf::open_kernel(name.c_str(), file);
    if (opened != pmconf::OpenStatus::opened) {
        pmconf::report_open_failure(err, opened, name.c_str());
        return KernelUpdate::failed;
    }
    int fd = fileno(file);
    if (!writable_plain_file(fd)) {
        pmconf::report_open_failure(err, pmconf::OpenStatus::access_denied, name.c_str());
        std::fclose(file);
        return KernelUpdate::failed;
    }
    if (!lock_exclusively(fd, name, err)) {
        std::fclose(file);
        return KernelUpdate::failed;
    }

    // Read under the lock: the table decided on is the one in the file now.
    pmconf::KernelDatabase db;
    if (!pmconf::load_database(err, file, db)) {
        std::fclose(file);  // releases the lock
        return KernelUpdate::failed;
    }
    std::vector<SlotWrite> writes;
    KernelUpdate outcome = KernelUpdate::declined;
    if (decide(db.table, db.count, writes)) {
        outcome = KernelUpdate::written;
        for (const SlotWrite& w : writes) {
            if (w.slot < 0 || w.slot >= db.count || !write_slot(fd, db.table_offset, w)) {
                std::fprintf(err, "pmdb: write error on %s: %s\n", name.c_str(),
                             w.slot < 0 || w.slot >= db.count ? "slot outside the table" : std::strerror(errno));
                outcome = KernelUpdate::failed;
                break;
            }
        }
        if (outcome == KernelUpdate::written && !writes.empty() && fsync(fd) != 0) {
            std::fprintf(err, "pmdb: write error on %s: %s\n", name.c_str(), std::strerror(errno));
            outcome = KernelUpdate::failed;
        }
    }
    std::free(db.table);
    if (std::fclose(file) != 0 && outcome == KernelUpdate::written) {
        std::fprintf(err, "pmdb: error closing %s: %s\n", name.c_str(), std::strerror(errno));
        outcome = KernelUpdate::failed;
    }
    return outcome;
}

}  // namespace pmdb
