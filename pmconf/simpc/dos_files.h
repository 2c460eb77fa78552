// DOS file handles over host files in one directory, and the character
// devices that DOS knows by name (EMMXXXX0 when a memory manager is loaded).
// Only regular host files are DOS files: anything else there (a folder, a FIFO,
// a device node) is refused with "access denied", as DOS refuses a folder, and
// is never opened in a way that could block. A host file without any write
// permission bit is read-only, whoever runs the program, as DOS's attribute.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace simpc {

// DOS error codes, returned negated by the calls.
enum : int {
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_OPEN_FILES = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_INVALID_HANDLE = 6,
};
enum : uint16_t {
    DOS_INFO_DEVICE = 0x0080,   // bit 7: a character device
    DOS_INFO_IOCTL = 0x4000,    // bit 14: the device takes IOCTL strings
    DOS_INFO_CONSOLE = 0x0083,  // device, standard input and output
    DOS_INFO_DRIVE_C = 0x0002,  // a file on drive C:
    DOS_INFO_NOT_WRITTEN = 0x0040,
};

// One DOS file call as the program made it, for an observer.
struct DosFileEvent {
    enum class Call : uint8_t { open_read, create, read, write, close, remove, rename };
    Call call;
    std::string name;               // the file; for read, write and close the name it was opened with
    std::string new_name;           // rename: the new name
    const uint8_t* data = nullptr;  // write: the bytes given
    uint16_t count = 0;             // read and write: the count asked for
    int result = 0;                 // what the call returned to the program
};

// Sees each file call once it is done. A non-empty answer makes the machine hang
// right there, with that reason: the fault injection of tests and of the
// PMCONF_HANG_AFTER_CHECKPOINT setting.
using DosFileObserver = std::function<std::string(const DosFileEvent&)>;

class DosFiles {
public:
    static constexpr int first_file_handle = 5;  // 0-4: the standard devices
    static constexpr int handle_count = 20;

    DosFiles(std::string directory, bool emm_device) : directory_(std::move(directory)), emm_device_(emm_device) {}
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    int open_read(const char* name);
    int create(const char* name);
    // 0 or a negated DOS error. remove refuses a read-only file; rename refuses a
    // read-only or non-file target, and replaces a writable file at once (where
    // DOS refuses any existing target).
    int remove(const char* name);
    int rename(const char* from, const char* to);
    int read(int handle, void* buffer, uint16_t count);
    // Writes to a file; handles 1 and 2 are the console and are served by the caller.
    int write(int handle, const void* buffer, uint16_t count);
    bool close(int handle);
    bool device_info(int handle, uint16_t& info) const;

    // The name a handle was opened with, for the file observer; null when closed.
    const char* name(int handle) const;

    static bool is_emm_device_name(const char* name);

private:
    struct Handle {
        bool open = false;
        bool emm = false;
        bool written = false;
        int fd = -1;
        std::string name;
    };
    int open_host(const char* name, bool create);
    // The host path of a plain DOS name of the directory; empty for any other name.
    std::string host_path(const char* name) const;
    int allocate(Handle h);
    Handle* find(int handle);
    const Handle* find(int handle) const;

    std::string directory_;
    bool emm_device_;
    std::array<Handle, handle_count> handles_{};
};

}  // namespace simpc
