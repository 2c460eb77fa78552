// INT 67h: the vector and the calls the analysis makes.
#include "simpc/expanded_memory.h"

#include "simpc/format_text.h"

namespace simpc {

// Answers INT 67h from the manager's own handle table, once install has pointed the vector at its
// entry, or at 0:0 when no manager is present. A call without a manager hangs the machine. Page
// allocation also hangs it when the vector in memory no longer holds that entry; the other calls
// do not look at the vector.
void ExpandedMemoryManager::install()
{
    memory_.write_word(vector * 4, present() ? entry_offset : 0);
    memory_.write_word(vector * 4 + 2, present() ? entry_segment : 0);
}

void ExpandedMemoryManager::require_manager()
{
    cpu_.software_interrupt(vector, "expanded memory");
    if (!present()) board_.hang("INT 67h was called with no expanded memory manager loaded");
}

uint16_t ExpandedMemoryManager::ems_allocate_page()
{
    cpu_.software_interrupt(vector, "expanded memory");
    pmconf::FarPointer v{memory_.read_word(vector * 4), memory_.read_word(vector * 4 + 2)};
    if (!present() || v.offset != entry_offset || v.segment != entry_segment)
        board_.hang(format("INT 67h went to %04X:%04X, where no expanded memory manager is", v.segment, v.offset));
    // Stays 0 when allocate finds too few free pages; handles are numbered from 1.
    uint16_t handle = 0;
    allocate(1, handle);
    return handle;
}

uint8_t ExpandedMemoryManager::ems_vcpi_check()
{
    require_manager();
    return kind_ == ExpandedMemory::with_vcpi ? EMS_OK : EMS_FUNCTION_NOT_SUPPORTED;
}

void ExpandedMemoryManager::ems_release(uint16_t handle)
{
    require_manager();
    release(handle);
}

}  // namespace simpc
