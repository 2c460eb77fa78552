// The championship file on Linux, opened by the rules of platform/files.
#include <fcntl.h>
#include <unistd.h>

#include "cupfile/record_file.h"
#include "platform/files/regular_file.h"

std::FILE* open_record_file(const char* path)
{
    int fd = -1;
    // Emptied only once it has shown itself a writable regular file.
    if (platform::open_regular(path, O_WRONLY | O_CREAT, true, fd) != platform::FileOpen::opened) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}
