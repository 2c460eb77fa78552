// The machine analysis as the driver sees it: a request in, a result out. The
// analysis keeps nothing between calls; what it needs lies in the request, what
// it found in the result, and its record in the machine's data area.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"
#include "entry/machine_entry.h"

namespace pmconf {

struct AnalysisSettings {
    bool verbose;      // progress traces
    bool report_time;  // time the 386 switch as well
    bool ask_comment;  // ask for the comment of the copy file
};

// The BIOS checksum of one run: taken at its first use and the same on every
// later one, since reading the ROM may bank-switch it on some machines.
class BiosChecksum {
public:
    uint32_t of(MemoryServices& memory);

private:
    uint32_t value_ = 0;
    bool known_ = false;
};

struct AnalysisRequest {
    MachineServices machine;
    AnalysisSettings settings;
    BiosChecksum* checksum;     // the run's, shared with the driver
    MachineEntry entry;         // handed back as it is when there is nothing to configure
    const MachineEntry* table;  // the kernel's database (null and 0 for none)
    int16_t count;
};

// Result codes.
enum : int16_t {
    analysis_complete = 0,
    analysis_in_table = 1,
    analysis_not_needed = 2,
    analysis_inconclusive = -1,
};

// At most 80 characters and the carriage return, then a zero byte.
constexpr int comment_text_size = 82;

struct AnalysisResult {
    int16_t code;
    MachineEntry entry;               // all 16 bytes, whatever the code
    char comment[comment_text_size];  // typed at the comment prompt, or the VCPI note
    int16_t switch_time;              // whole seconds that 32,000 switches took
    bool resumed_at_verdict;          // a kept record's verdict, after a run that stopped behind it
    bool already_in_table() const { return code == analysis_in_table; }
};

// Characterises the machine. May end the process itself with return code 1.
AnalysisResult analyze_machine(const AnalysisRequest& request);

// The processor probe the driver needs too.
int16_t cpu_is_386(ProcessorServices& processor);

}  // namespace pmconf
