// Reading a host file that must be a regular file (a machine profile, a ROM
// image): opened without waiting, so that a FIFO or a device is refused at once
// instead of blocking the run.
#pragma once

#include <cstddef>
#include <string>

namespace simpc {

enum class FileRead { read, cannot_open, not_regular, too_large, cannot_read };

// The whole file into bytes; too_large when it holds more than max_bytes.
FileRead read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes);

}  // namespace simpc
