// Runs the built pmconf in a scratch directory on a chosen simulated machine, and
// builds the machines and kernel files that the end-to-end tests need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace pmconf_test {

inline const std::string banner = "PMCONF   Version 2.0  Copyright (C) Ardenvale International\n";

struct Result {
    std::string output;
    int status;
};

// machine: a catalogue name or a profile file (PMCONF_MACHINE); keys: standard input.
Result run_pmconf(const ScratchDir& dir, const std::string& machine, const std::vector<std::string>& args,
                  const std::string& keys = "", const std::vector<std::pair<std::string, std::string>>& env = {});

// Segment F000h of a test machine: filler, a reset jump and this text at offset id_at.
std::vector<uint8_t> rom_image(const std::string& id_text, uint32_t id_at = 0xE010, uint32_t seed = 7);

// The checksum that keys the database: the upper 32 KB of the ROM as words.
uint32_t rom_checksum(const std::vector<uint8_t>& rom);

// Writes rom.bin and a profile that uses it into dir; returns the profile's path.
std::string write_machine(const ScratchDir& dir, const std::vector<uint8_t>& rom, const std::string& cpu = "80286",
                          const std::string& extra = "");

std::string hex8(uint32_t value);  // "%8lx"

}  // namespace pmconf_test
