// The analysis state record and its fresh values.
#include "analysis/state.h"

#include <string.h>

namespace pmconf {

// Supplies the record's starting values and two conversions for data kept in the analysis segment.
// Physical addresses are the data segment times 16 plus the object's distance from the area's
// start, so the gdt at offset 208 in segment 2000h lies at 200D0h. The pointer must therefore lie
// inside the data area.
uint32_t physical_address(MemoryServices& memory, const void* in_data_area)
{
    const uint8_t* p = static_cast<const uint8_t*>(in_data_area);
    return static_cast<uint32_t>(memory.program_segments().data) * 16u + static_cast<uint32_t>(p - memory.data_area());
}

void fresh_state(AnalysisState& s)
{
    memset(&s, 0, sizeof s);
    s.entry.a20_enable_method = method_none;
    s.entry.a20_disable_method = method_none;
    s.entry.shutdown_method = method_none;
    s.enable_method = method_none;
    s.disable_method = method_none;
    s.switch_method = method_none;
    s.trial_code9 = not_tried;
    s.trial_codeA = not_tried;
    s.trial_code9P = not_tried;
    s.trial_touchdown = not_tried;
    s.trial_386 = not_tried;
    memset(s.enable_trials, not_tried, sizeof s.enable_trials);
    memset(s.disable_trials, not_tried, sizeof s.disable_trials);
    memset(s.safety_code9, not_tried, sizeof s.safety_code9);
    memset(s.safety_codeA, not_tried, sizeof s.safety_codeA);
    memset(s.safety_code9P, not_tried, sizeof s.safety_code9P);
    s.chosen_method = method_none;
    s.comment.capacity = sizeof s.comment.db_comment;
    // The 15 characters fill the array exactly and leave no terminator, so readers must go by its
    // size.
    memcpy(s.vcpi_note, "  VCPI present ", sizeof s.vcpi_note);
}

void comment_text(const CommentLine& line, char out[sizeof(CommentLine::db_comment) + 1])
{
    // With all 81 bytes nonzero, n stops at 81 and the terminator takes out[81], the last place. A
    // typed carriage return is kept.
    size_t n = 0;
    while (n < sizeof line.db_comment && line.db_comment[n] != '\0') ++n;
    memcpy(out, line.db_comment, n);
    out[n] = '\0';
}

}  // namespace pmconf
