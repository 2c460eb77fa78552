// printf-style formatting into a std::string, for the texts of hangs and faults.
#pragma once

#include <string>

namespace simpc {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));

}  // namespace simpc
