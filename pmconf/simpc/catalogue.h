// The machines built into the simulated PC, each a TOML profile.
#pragma once

#include <span>
#include <string_view>

namespace simpc {

struct CatalogueEntry {
    const char* name;
    const char* summary;  // the road of the analysis this machine makes reachable
    const char* toml;
};

std::span<const CatalogueEntry> catalogue();
const CatalogueEntry* find_catalogue_entry(std::string_view name);

// The profile a process uses when PMCONF_MACHINE is not set.
inline constexpr const char* default_machine_name = "at286";

}  // namespace simpc
