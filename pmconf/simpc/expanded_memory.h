// The expanded memory manager behind INT 67h: page handles and the VCPI question.
#pragma once

#include <cstdint>
#include <map>

#include "profile.h"

namespace simpc {

enum : uint8_t {
    EMS_OK = 0x00,
    EMS_INVALID_HANDLE = 0x83,
    EMS_FUNCTION_NOT_SUPPORTED = 0x84,
    EMS_NO_PAGES = 0x88,
};

class ExpandedMemoryManager {
public:
    // The manager's INT 67h entry, in the device driver's segment.
    static constexpr uint16_t entry_segment = 0x0C80;
    static constexpr uint16_t entry_offset = 0x0148;
    static constexpr unsigned page_count = 64;  // 1 MB of 16 KB pages

    explicit ExpandedMemoryManager(ExpandedMemory kind) : kind_(kind) {}

    bool present() const { return kind_ != ExpandedMemory::none; }
    // AH = 43h: AH status, DX handle.
    uint8_t allocate(uint16_t pages, uint16_t& handle)
    {
        if (pages_used_ + pages > page_count) return EMS_NO_PAGES;
        handle = next_handle_++;
        open_[handle] = pages;
        pages_used_ += pages;
        return EMS_OK;
    }
    // AX = DE00h.
    uint8_t vcpi_check() const { return kind_ == ExpandedMemory::with_vcpi ? EMS_OK : EMS_FUNCTION_NOT_SUPPORTED; }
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
    ExpandedMemory kind_;
    uint16_t next_handle_ = 1;
    unsigned pages_used_ = 0;
    std::map<uint16_t, uint16_t> open_;  // handle -> pages
};

}  // namespace simpc
