// Fuzzes the option parser: the input is split at zero bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args{"PMCONF"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);

    // Each argument in its own allocation, so that reading past one is caught.
    std::vector<std::vector<char>> storage;
    for (const auto& a : args) storage.emplace_back(a.begin(), a.end()), storage.back().push_back('\0');
    std::vector<const char*> argv;
    for (auto& s : storage) argv.push_back(s.data());

    pmconf::RunSettings settings;
    if (pmconf::parse_options(static_cast<int>(argv.size()), argv.data(), settings) == pmconf::ParseOutcome::run) {
        if (settings.db_name != nullptr && std::string(settings.db_name).size() > pmconf::db_name_max) __builtin_trap();
    }
    return 0;
}
