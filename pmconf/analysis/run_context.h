// One analysis run as its phases see it: the machine's roles, the data block in
// the machine's data area, the settings and the run's BIOS checksum (the last two
// are the caller's and must outlive the run). Every phase takes it as its first
// argument; nothing of a run is kept anywhere else.
#pragma once

#include "analysis/analysis.h"
#include "analysis/machine_services.h"
#include "analysis/state.h"

namespace pmconf {

class AnalysisRun {
public:
    AnalysisRun(const MachineServices& machine, const AnalysisSettings& settings, BiosChecksum& checksum)
        : machine_(machine), data_(*reinterpret_cast<AnalysisData*>(machine.memory->data_area())), settings_(settings),
          checksum_(checksum)
    {}
    AnalysisRun(const MachineServices&, const AnalysisSettings&&, BiosChecksum&) = delete;

    PortServices& ports() const { return *machine_.ports; }
    MemoryServices& memory() const { return *machine_.memory; }
    ProcessorServices& processor() const { return *machine_.processor; }
    StackServices& stack() const { return *machine_.stack; }
    RestartServices& restart() const { return *machine_.restart; }
    BiosServices& bios() const { return *machine_.bios; }
    DosConsoleServices& console() const { return *machine_.console; }
    DosFileServices& files() const { return *machine_.files; }
    DosVectorServices& vectors() const { return *machine_.vectors; }
    ExpandedMemoryServices& ems() const { return *machine_.ems; }
    TimerHandlerServices& timer() const { return *machine_.timer; }

    AnalysisData& data() const { return data_; }
    AnalysisState& state() const { return data_.state; }
    const AnalysisSettings& settings() const { return settings_; }
    uint32_t bios_checksum() const { return checksum_.of(memory()); }

private:
    MachineServices machine_;
    AnalysisData& data_;
    const AnalysisSettings& settings_;
    BiosChecksum& checksum_;
};

}  // namespace pmconf
