// Host files read whole through a descriptor opened with O_NONBLOCK.
#include "simpc/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace simpc {

// Opens the path, lets fstat decide whether the descriptor may be read at all, then appends chunks
// of up to 4096 bytes until end of file, an error or the limit. Once opened, the descriptor is
// closed on every outcome.
FileRead read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FileRead::cannot_open;
    struct stat st;
    FileRead result = FileRead::read;
    if (fstat(fd, &st) != 0)
        result = FileRead::cannot_read;
    else if (!S_ISREG(st.st_mode))
        result = S_ISDIR(st.st_mode) ? FileRead::cannot_open : FileRead::not_regular;
    else if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        result = FileRead::too_large;
    char buffer[4096];
    while (result == FileRead::read) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = FileRead::cannot_read;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked again because a file can grow after fstat; bytes may then end up to one chunk
        // beyond max_bytes.
        if (bytes.size() > max_bytes) result = FileRead::too_large;
    }
    ::close(fd);
    return result;
}

}  // namespace simpc
