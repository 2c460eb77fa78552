// The expanded memory manager behind INT 67h: page handles and the VCPI
// question, and the vector it installs when DOS loads it.
#pragma once

#include <cstdint>
#include <map>

#include "analysis/machine_services.h"

#include "simpc/board.h"
#include "simpc/memory.h"
#include "simpc/processor.h"
#include "simpc/profile.h"

namespace simpc {

enum : uint8_t {
    EMS_OK = 0x00,
    EMS_INVALID_HANDLE = 0x83,
    EMS_FUNCTION_NOT_SUPPORTED = 0x84,
    EMS_NO_PAGES = 0x88,
};

class ExpandedMemoryManager final : public pmconf::ExpandedMemoryServices {
public:
    // The manager's INT 67h entry, in the device driver's segment.
    static constexpr uint16_t entry_segment = 0x0C80;
    static constexpr uint16_t entry_offset = 0x0148;
    static constexpr unsigned page_count = 64;  // 1 MB of 16 KB pages
    static constexpr uint8_t vector = 0x67;

    ExpandedMemoryManager(ExpandedMemory kind, Processor& cpu, PhysicalMemory& memory, Board& board)
        : kind_(kind), cpu_(cpu), memory_(memory), board_(board)
    {}

    bool present() const { return kind_ != ExpandedMemory::none; }
    // As DOS boots: the vector at the manager's entry, or 0:0 without a manager.
    void install();

    // ---- INT 67h as the analysis calls it: the expanded-memory role -------------
    uint16_t ems_allocate_page() override;       // AH = 43h, BX = 1: the handle
    uint8_t ems_vcpi_check() override;           // AX = DE00h: AH
    void ems_release(uint16_t handle) override;  // AH = 45h

    // ---- the manager's state ----------------------------------------------------
    // AH = 43h: AH status, DX handle.
    uint8_t allocate(uint16_t pages, uint16_t& handle)
    {
        if (pages_used_ + pages > page_count) return EMS_NO_PAGES;
        handle = next_handle_++;
        open_[handle] = pages;
        pages_used_ += pages;
        return EMS_OK;
    }
    // AH = 45h.
    uint8_t release(uint16_t handle)
    {
        auto h = open_.find(handle);
        if (h == open_.end()) return EMS_INVALID_HANDLE;
        pages_used_ -= h->second;
        open_.erase(h);
        return EMS_OK;
    }
    size_t open_handles() const { return open_.size(); }

private:
    void require_manager();

    ExpandedMemory kind_;
    Processor& cpu_;
    PhysicalMemory& memory_;
    Board& board_;
    uint16_t next_handle_ = 1;
    unsigned pages_used_ = 0;
    std::map<uint16_t, uint16_t> open_;  // handle -> pages
};

}  // namespace simpc
