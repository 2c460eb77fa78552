// Fuzzes the characteristic-string parser: it never touches bytes 7 to 15 and
// leaves the entry alone when it refuses the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/entry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    pmconf::MachineEntry entry;
    std::memset(&entry, 0x5A, sizeof entry);
    pmconf::MachineEntry before = entry;
    bool valid = pmconf::parse_characteristic(text.data(), entry);
    const auto* a = reinterpret_cast<const uint8_t*>(&entry);
    const auto* b = reinterpret_cast<const uint8_t*>(&before);
    if (std::memcmp(a + 7, b + 7, 9) != 0 || (!valid && std::memcmp(a, b, 7) != 0)) __builtin_trap();
    return 0;
}
