// printf-style formatting into a std::string of whatever length the text needs.
#include "simpc/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace simpc {

std::string format(const char* f, ...)
{
    va_list a;
    va_start(a, f);
    va_list b;
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, f, a);
    va_end(a);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, f, b);
    va_end(b);
    return text;
}

}  // namespace simpc
