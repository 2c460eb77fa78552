; The processor primitives of the real machine binding that C++ cannot express:
; descriptor table registers, machine status word, CR0, the far jump that changes
; CS, the breakpoint that resets the processor and the continuations where the
; BIOS restart (or the Touchdown jump) brings it back, and the vector-08h handler
; of the safety check. Called from the compiler's code (32-bit cdecl: arguments
; from [esp+4], o32 ret); everything here runs in real and in protected mode.
;
; 80286 code (CPU 286): the arguments are fetched through BP or BX with 16-bit
; addressing (ESP's upper half is zero, crt0.asm), and a register the caller
; keeps is changed only in its lower half and put back. What stays 32-bit is
; the calling convention (o32 ret, the 32-bit saves around a reset, which an
; 80286's handler carries out in real mode) and the CR0 routines, which run on
; an 80386 only (CPU 386 below).
CPU 286
BITS 16

; AX = the first argument (a 16-bit value or a near pointer).
%macro first_argument 0
    push bp
    mov bp, sp
    mov ax, [bp + 6]
    pop bp
%endmacro

extern program_code_segment
extern program_data_segment

section .text

; void cpu_load_gdtr(const uint8_t image[6]), cpu_load_idtr, cpu_store_idtr(uint8_t[6]):
; the 16-bit operand size takes a 24-bit base, as the 80286 format has it (the
; sixth byte of a descriptor image is its access byte, not base bits 24-31).
global cpu_load_gdtr
cpu_load_gdtr:
    first_argument
    push bx
    mov bx, ax
    lgdt [bx]
    pop bx
    o32 ret

global cpu_load_idtr
cpu_load_idtr:
    first_argument
    push bx
    mov bx, ax
    lidt [bx]
    pop bx
    o32 ret

global cpu_store_idtr
cpu_store_idtr:
    first_argument
    push bx
    mov bx, ax
    sidt [bx]
    pop bx
    o32 ret

; uint16_t cpu_store_msw(), void cpu_load_msw(uint16_t)
global cpu_store_msw
cpu_store_msw:
    smsw ax
    o32 ret

global cpu_load_msw
cpu_load_msw:
    first_argument
    lmsw ax
    o32 ret

; void cpu_far_jump(uint16_t code_segment): continues at the caller with CS
; loaded anew (a selector in protected mode, a segment in real mode). The code
; lies at the same offsets under either.
global cpu_far_jump
cpu_far_jump:
    first_argument
    push ax
    push word .next
    retf
.next:
    o32 ret

; uint16_t cpu_push_sp_stores_decremented(): 1 on an 8086 or 8088.
global cpu_push_sp_stores_decremented
cpu_push_sp_stores_decremented:
    push sp
    pop ax
    cmp ax, sp
    mov ax, 0
    je .before
    inc ax
.before:
    o32 ret

; void cpu_capture_registers(uint16_t out[8]): the eight general registers as
; the push-all instruction stores them (DI first).
global cpu_capture_registers
cpu_capture_registers:
    pusha                       ; the copy changes lower halves only: popa puts them back
    mov bp, sp
    mov di, [bp + 16 + 4]
    mov si, bp
    mov cx, 8
.copy:
    mov ax, [ss:si]
    mov [di], ax
    add si, 2
    add di, 2
    loop .copy
    popa
    o32 ret

; ---- the reset and the way back ------------------------------------------------
; void cpu_breakpoint_and_resume(uint16_t expected): keeps the caller's registers
; and stack in the code segment, then executes INT 3. With the limit-0 interrupt
; table that the caller loaded, the processor cannot deliver it, shuts down and is
; reset. The BIOS restart (shutdown codes 09h, 0Ah) or the Touchdown far jump
; arrives at one of the continuations below, which return from this call with the
; stack and registers as they were. A continuation other than the expected one
; leaves the machine halted, as a failed return would.
CONTINUATION_CODE9     equ 0
CONTINUATION_CODEA     equ 1
CONTINUATION_TOUCHDOWN equ 2

global cpu_breakpoint_and_resume
cpu_breakpoint_and_resume:
    ; Called in protected mode, where the code segment is not writable: the
    ; record goes into the data segment.
    first_argument
    mov [expected_continuation], ax
    ; The reset clears an 80386's upper register halves.
CPU 386
    push ebp
    push ebx
    push esi
    push edi
CPU 286
    mov [saved_sp], sp
    int3
.never:
    hlt
    jmp .never

; Code 9 arrives on the analysis stack, which the BIOS restart unwound: the
; binding takes its stack register pair from here.
global cpu_continuation_code9
cpu_continuation_code9:
    cli
    mov ds, [cs:program_data_segment]
    mov [cpu_code9_stack], sp
    mov [cpu_code9_stack + 2], ss
    mov word [arrived_continuation], CONTINUATION_CODE9
    jmp resume_after_reset

global cpu_continuation_codeA
cpu_continuation_codeA:
    cli
    mov ds, [cs:program_data_segment]
    mov word [arrived_continuation], CONTINUATION_CODEA
    jmp resume_after_reset

global cpu_continuation_touchdown
cpu_continuation_touchdown:
    cli
    mov ds, [cs:program_data_segment]
    mov word [arrived_continuation], CONTINUATION_TOUCHDOWN
    jmp resume_after_reset

resume_after_reset:
    cld
    mov ax, ds
    mov ss, ax
    mov sp, [saved_sp]          ; ESP's upper half: zero before, zero after the reset
    mov es, ax
    mov ax, [arrived_continuation]
    cmp ax, [expected_continuation]
    jne .lost
CPU 386
    pop edi
    pop esi
    pop ebx
    pop ebp
CPU 286
    o32 ret
.lost:
    hlt
    jmp .lost

section .bss
saved_sp:              resw 1
expected_continuation: resw 1
arrived_continuation:  resw 1
global cpu_code9_stack
cpu_code9_stack:       resw 2      ; SP, SS
section .text

; ---- the timer-tick counter ------------------------------------------------------
; void cpu_set_tick_targets(uint16_t* counter, FarPointer* chain): where the
; handler counts and where it finds the previous handler (both in the data
; segment). Real mode only: it writes into the code segment.
global cpu_set_tick_targets
cpu_set_tick_targets:
    push bp
    mov bp, sp
    mov ax, [bp + 6]
    mov [cs:tick_counter], ax
    mov ax, [bp + 10]
    mov [cs:tick_chain], ax
    pop bp
    o32 ret

; The vector-08h handler: adds 1 to the counter unless it holds FFFFh, then goes
; on to the previous handler with the interrupt frame as it came, so that handler
; ends the interrupt. Interrupts may arrive whatever DS holds (in the BIOS restart
; code, for one).
global cpu_tick_handler
cpu_tick_handler:
    sub sp, 4                   ; room for the far address of the previous handler
    push bp
    mov bp, sp
    push ds
    push bx
    push ax
    mov ds, [cs:program_data_segment]
    mov bx, [cs:tick_counter]
    cmp word [bx], 0FFFFh
    je .chain
    inc word [bx]
.chain:
    mov bx, [cs:tick_chain]
    mov ax, [bx]
    mov [bp+2], ax              ; offset
    mov ax, [bx+2]
    mov [bp+4], ax              ; segment
    pop ax
    pop bx
    pop ds
    pop bp
    retf                        ; to the previous handler, frame below intact

tick_counter: dw 0
tick_chain:   dw 0

; ---- 80386 and later ---------------------------------------------------------------
; uint32_t cpu_read_cr0(), void cpu_write_cr0(uint32_t): the 386 return of the
; engine's own primitives only.
CPU 386
global cpu_read_cr0
cpu_read_cr0:
    mov eax, cr0
    o32 ret

global cpu_write_cr0
cpu_write_cr0:
    mov eax, [esp+4]
    mov cr0, eax
    o32 ret
