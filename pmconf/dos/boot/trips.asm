; The round trips' own routines, linked into the boot image and the DOS program
; alike: a call wrapper that checks what a trip must keep, the binding's return
; routine called with nothing between it and the wrapper, and resets of our own
; (processor shutdown, keyboard controller, port 92h) that come back through the
; BIOS restart. The caller (round_trips.cpp) has prepared each reset: the
; shutdown code, the way back in 40:67h, the frame of code 09h, and the port
; write that resets. Called from the compiler's code (32-bit cdecl, o32 ret).
BITS 16

extern program_data_segment
extern cpu_breakpoint_and_resume
extern boot_frame_marks

MSW_PROTECTION     equ 0001h
CONTINUATION_CODEA equ 1            ; as binding/cpu.asm numbers them
FLAGS_INTERRUPT    equ 0200h

section .text

; uint32_t boot_checked_trip(void (*trip)()): calls trip with interrupts enabled
; and marker values in the registers that a call must keep (EBX, ESI, EDI, EBP).
; The low 16 bits of the result say what came back changed: 1 ESP, 2 EBX, 4 ESI,
; 8 EDI, 16 EBP; the high 16 bits are the flags after the trip.
MARK_EBX equ 0B0B1B2B3h
MARK_ESI equ 05A5A1234h
MARK_EDI equ 0D1D2D3D4h
MARK_EBP equ 0E5E6E7E8h

global boot_checked_trip
boot_checked_trip:
    push ebp
    push ebx
    push esi
    push edi
    mov eax, [esp+20]
    mov [trip_esp], esp
    mov ebx, MARK_EBX
    mov esi, MARK_ESI
    mov edi, MARK_EDI
    mov ebp, MARK_EBP
    sti
    call eax
    pushfd
    pop ecx
    xor eax, eax
    cmp esp, [trip_esp]
    je .esp_ok
    or al, 1
    mov esp, [trip_esp]
.esp_ok:
    cmp ebx, MARK_EBX
    je .ebx_ok
    or al, 2
.ebx_ok:
    cmp esi, MARK_ESI
    je .esi_ok
    or al, 4
.esi_ok:
    cmp edi, MARK_EDI
    je .edi_ok
    or al, 8
.edi_ok:
    cmp ebp, MARK_EBP
    je .ebp_ok
    or al, 16
.ebp_ok:
    shl ecx, 16
    or eax, ecx
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

; Sets the processor's protection bit with a limit-0 interrupt table loaded: the
; next interrupt cannot be delivered, and the fault it raises neither, so the
; processor shuts down. The segment registers keep their real-mode contents.
enter_protected_mode_without_interrupts:
    lidt [no_interrupt_table]
    smsw ax
    or ax, MSW_PROTECTION
    lmsw ax
    ret

; void boot_resume_directly(): the binding's return routine of code A called
; with the caller's registers as they are (the shutdown code and 40:67h at the
; binding's continuation prepared): protected mode, then
; cpu_breakpoint_and_resume, whose return is all that stands between the reset
; and the caller's check. Uses only EAX, ECX and EDX, which a call need not keep.
global boot_resume_directly
boot_resume_directly:
    cli
    call enter_protected_mode_without_interrupts
    push dword CONTINUATION_CODEA
    call dword cpu_breakpoint_and_resume
    add esp, 4
    o32 ret

; void boot_reset_and_resume(): a reset of our own with interrupts off, by the
; write of boot_reset_value to boot_reset_port, or, where the port is 0, by a
; processor shutdown. The BIOS restart comes back to boot_reset_back (codes 05h
; and 0Ah, through 40:67h) or, having unwound the frame the caller left on the
; analysis stack, to boot_reset_back_through_frame (code 09h); the routine
; returns with the registers and the stack as they were. boot_reset_frame tells
; what the restart of code 09h gave back: 0 as the frame held it, else bit 0 AX,
; 1 CX, 2 DX (against boot_frame_marks), 3 the flags (the interrupt flag set),
; 4 DS or ES.
global boot_reset_and_resume
boot_reset_and_resume:
    push ebp
    push ebx
    push esi
    push edi
    cli
    mov word [boot_reset_frame], 0
    mov [reset_esp], esp
    mov dx, [boot_reset_port]
    test dx, dx
    jz .shutdown
    mov al, [boot_reset_value]
    out dx, al
    jmp .never
.shutdown:
    call enter_protected_mode_without_interrupts
    int3
.never:
    hlt
    jmp .never

global boot_reset_back_through_frame
boot_reset_back_through_frame:
    ; Only the frame's registers are known here; DS is the frame's.
    pushf
    push ax
    mov ax, ds
    mov ds, [cs:program_data_segment]
    cmp ax, [cs:program_data_segment]
    je .ds_ok
    or word [boot_reset_frame], 16
.ds_ok:
    mov ax, es
    cmp ax, [cs:program_data_segment]
    je .es_ok
    or word [boot_reset_frame], 16
.es_ok:
    pop ax
    cmp ax, [boot_frame_marks]
    je .ax_ok
    or word [boot_reset_frame], 1
.ax_ok:
    cmp cx, [boot_frame_marks + 2]
    je .cx_ok
    or word [boot_reset_frame], 2
.cx_ok:
    cmp dx, [boot_frame_marks + 4]
    je .dx_ok
    or word [boot_reset_frame], 4
.dx_ok:
    pop ax
    test ax, FLAGS_INTERRUPT
    jz boot_reset_back
    or word [boot_reset_frame], 8

global boot_reset_back
boot_reset_back:
    cli
    cld
    mov ds, [cs:program_data_segment]
    mov ax, ds
    mov es, ax
    mov ss, ax
    mov esp, [reset_esp]
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

section .data
no_interrupt_table: dw 0, 0, 0

section .bss
global boot_reset_frame
global boot_reset_port
global boot_reset_value
boot_reset_frame: resw 1
boot_reset_port:  resw 1
boot_reset_value: resb 1
trip_esp:  resd 1
reset_esp: resd 1
