// Kernel files, and runs of the Linux pmconf on the simulated PC to compare a
// DOS run with, shared by the DOS tests of pmconf on DOSBox and DOSBox-X.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dostest {

std::string hex(uint32_t v, const char* format);

// A 16-byte database slot; a free one.
std::string slot(uint8_t enable, uint8_t disable, uint8_t shutdown, uint16_t shutdown_flags, uint16_t other_flags,
                 uint32_t checksum);
const std::string free_slot(16, '\0');
// The slot with its reserved bytes 11 to 15 set, differently for each index, as
// a kernel file may hold them: every slot but the one written must come back
// as it was, and a table moved one byte short shows in those bytes.
std::string with_reserved(std::string s, size_t index);

// A kernel file: filler, the marker, the count, the slots, filler.
const std::string filler_before = "MZ" + std::string(510, '\x90');
const std::string filler_after = std::string(100, '\xCC');
std::string kernel(int16_t count, const std::vector<std::string>& slots, const std::string& marker = "!!MACHINE_DB!!");
std::string slot_in(const std::string& kernel_bytes, size_t index);

// Runs the Linux pmconf (HOST_PMCONF) on the simulated PC that PMCONF_MACHINE
// names, in a scratch folder with the given kernel file, and returns its output
// (and its exit status in *status); with wanted_file, that file's bytes after
// the run go into *wanted (empty when the run left none).
std::string run_on_simulated_pc(const std::string& machine, const std::string& args, const std::string& kernel_bytes,
                                const std::string& keys, int* status = nullptr, const std::string& wanted_file = "",
                                std::string* wanted = nullptr);
// Whether HOST_PMCONF is built.
bool host_pmconf_built();
// The lines of a run without what depends on the machine's ROM or speed:
// carriage returns, the checksum, and the value of the measured switch time.
std::string comparable(std::string text, uint32_t checksum);

}  // namespace dostest
