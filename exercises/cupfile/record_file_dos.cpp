// The championship file on DOS, by DOS's own file services: a name that DOS
// opens as a character device (CON, NUL, PRN, ...) is refused, and so is one
// that DOS refuses to write (a read-only file, a folder, a missing path); a
// disk file is emptied only once DOS has opened it for writing.
#include "cupfile/record_file.h"

#include "platform/dosrt/dos.h"

std::FILE* open_record_file(const char* path)
{
    if (path[0] == '\0') return nullptr;
    int handle = dos::open(path, dos::Access::write);
    if (handle >= 0) {
        uint16_t info = 0;
        bool device = !dos::device_info(handle, info) || (info & dos::device_is_character) != 0;
        dos::close(handle);
        if (device) return nullptr;
    } else if (handle != -static_cast<int>(dos::Error::file_not_found)) {
        return nullptr;
    }
    return std::fopen(path, "wb");
}
