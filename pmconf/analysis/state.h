// The analysis state record (also the checkpoint file's format) and the other
// objects that the analysis keeps in its data segment in machine memory.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "analysis/machine_services.h"
#include "entry/machine_entry.h"

namespace pmconf {

// Trial and safety bytes are tri-state.
enum : uint8_t {
    not_tried = 0xFF,    // not yet tried / not yet tested
    unconfirmed = 0x00,  // started and not confirmed / answer no
    worked = 0x01,       // worked / answer yes
};

// Safety byte positions within a method's three.
enum : int { safety_save_8259 = 0, safety_disable_8259 = 1, safety_npx = 2 };

// The DOS buffered-input buffer of the comment prompt.
struct __attribute__((packed)) CommentLine {
    uint8_t capacity;     // including the carriage return
    uint8_t length;       // characters typed
    char db_comment[81];  // the text and its carriage return
};

struct __attribute__((packed)) AnalysisState {
    MachineEntry entry;
    uint8_t enable_method;
    uint8_t disable_method;
    uint8_t switch_method;
    uint16_t switch_flags;
    uint8_t reserved_21[11];
    uint16_t checkpoint_count;
    uint16_t resume_point;
    uint8_t trial_code9;
    uint8_t trial_codeA;
    uint8_t trial_code9P;
    uint8_t trial_touchdown;
    uint8_t trial_386;
    uint8_t enable_trials[4];  // methods 1 to 4
    uint8_t disable_trials[4];
    uint8_t safety_code9[3];  // save 8259, disable 8259, save coprocessor
    uint8_t safety_codeA[3];
    uint8_t safety_code9P[3];
    uint16_t time_codeA;  // seconds for 32,000 switches
    uint16_t time_code9;
    uint16_t time_code9P;
    uint16_t time_touchdown;
    uint16_t time_386;
    uint8_t chosen_method;
    uint16_t chosen_time;
    uint16_t tick_count;
    uint8_t touchdown_possible;
    uint8_t zero_idtr[6];  // limit 0, base 0: no interrupt can be delivered
    uint8_t reserved_80[4];
    uint8_t idtr_scratch[6];
    uint8_t reserved_90[2];
    CommentLine comment;
    char vcpi_note[15];
    uint8_t touchdown_saved[6];
    uint16_t saved_stack_pointer;
    uint8_t switch_saved_masks[2];  // slave mask, then master mask
    uint8_t reserved_200;
};

static_assert(sizeof(AnalysisState) == 201, "the checkpoint file holds 201 bytes");
static_assert(offsetof(AnalysisState, enable_method) == 16);
static_assert(offsetof(AnalysisState, switch_flags) == 19);
static_assert(offsetof(AnalysisState, checkpoint_count) == 32);
static_assert(offsetof(AnalysisState, resume_point) == 34);
static_assert(offsetof(AnalysisState, trial_code9) == 36);
static_assert(offsetof(AnalysisState, trial_386) == 40);
static_assert(offsetof(AnalysisState, enable_trials) == 41);
static_assert(offsetof(AnalysisState, disable_trials) == 45);
static_assert(offsetof(AnalysisState, safety_code9) == 49);
static_assert(offsetof(AnalysisState, safety_codeA) == 52);
static_assert(offsetof(AnalysisState, safety_code9P) == 55);
static_assert(offsetof(AnalysisState, time_codeA) == 58);
static_assert(offsetof(AnalysisState, time_386) == 66);
static_assert(offsetof(AnalysisState, chosen_method) == 68);
static_assert(offsetof(AnalysisState, chosen_time) == 69);
static_assert(offsetof(AnalysisState, tick_count) == 71);
static_assert(offsetof(AnalysisState, touchdown_possible) == 73);
static_assert(offsetof(AnalysisState, zero_idtr) == 74);
static_assert(offsetof(AnalysisState, idtr_scratch) == 84);
static_assert(offsetof(AnalysisState, comment) == 92);
static_assert(offsetof(AnalysisState, vcpi_note) == 175);
static_assert(offsetof(AnalysisState, touchdown_saved) == 190);
static_assert(offsetof(AnalysisState, saved_stack_pointer) == 196);
static_assert(offsetof(AnalysisState, switch_saved_masks) == 198);
static_assert(offsetof(AnalysisState, reserved_200) == 200);

constexpr int gdt_descriptors = 11;

// Everything the analysis keeps in its data segment, at offset 0 of it. The
// descriptor tables must be reachable at physical addresses, and the timer handler
// counts into a word that the binding's handler can reach through the data segment.
struct AnalysisData {
    AnalysisState state;
    uint8_t pad_201[7];
    uint8_t gdt[gdt_descriptors * 8];
    uint8_t idt[256 * 8];       // all gates zero
    uint8_t real_mode_idtr[6];  // limit FFFFh, base 0
    uint16_t tick_counter;      // counted by the vector-08h handler
    FarPointer tick_chain;      // the handler that was on vector 08h before
};

static_assert(offsetof(AnalysisData, tick_counter) % 2 == 0);

// Bytes of the data segment that the analysis needs from the binding.
constexpr size_t analysis_data_size = sizeof(AnalysisData);

// Physical address of an object inside the data segment.
uint32_t physical_address(MemoryServices& memory, const void* in_data_area);

// The fresh state: every method, trial and safety byte FFh, the comment buffer's
// capacity and the VCPI note, the rest zero.
void fresh_state(AnalysisState& s);

// The typed comment as a C string, even when 80 characters and the carriage
// return fill the record's buffer.
void comment_text(const CommentLine& line, char out[sizeof(CommentLine::db_comment) + 1]);

// The 512-byte analysis stack is empty when SP stands at its top.
constexpr uint16_t analysis_stack_top = 0x200;

// Values of resume_point naming the phases (any fixed nonzero values would do).
enum : uint16_t {
    phase_enable_a20 = 1,
    phase_disable_a20 = 2,
    phase_trials = 3,
    phase_safety = 4,
    phase_timing = 5,
    phase_verdict = 6,
};

}  // namespace pmconf
