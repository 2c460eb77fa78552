// DOS file handles over host files in one directory, and the character
// devices that DOS knows by name (EMMXXXX0 when a memory manager is loaded).
#pragma once

#include <array>
#include <cstdint>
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
    DOS_INFO_DEVICE = 0x0080,      // bit 7: a character device
    DOS_INFO_IOCTL = 0x4000,       // bit 14: the device takes IOCTL strings
    DOS_INFO_CONSOLE = 0x0083,     // device, standard input and output
    DOS_INFO_DRIVE_C = 0x0002,     // a file on drive C:
    DOS_INFO_NOT_WRITTEN = 0x0040,
};

class DosFiles {
public:
    static constexpr int first_file_handle = 5;   // 0-4: the standard devices
    static constexpr int handle_count = 20;

    DosFiles(std::string directory, bool emm_device) : directory_(std::move(directory)), emm_device_(emm_device) {}
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    int open_read(const char* name);
    int create(const char* name);
    int read(int handle, void* buffer, uint16_t count);
    // Writes to a file; handles 1 and 2 are the console and are served by the caller.
    int write(int handle, const void* buffer, uint16_t count);
    bool close(int handle);
    bool device_info(int handle, uint16_t& info) const;

    // The name a handle was opened with, for the checkpoint watch; null when closed.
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
    int open_host(const char* name, int flags);
    int allocate(Handle h);
    Handle* find(int handle);
    const Handle* find(int handle) const;

    std::string directory_;
    bool emm_device_;
    std::array<Handle, handle_count> handles_{};
};

}  // namespace simpc
