; The round trips' own routines, linked into the boot image and the DOS program
; alike: a call wrapper that checks what a trip must keep, the binding's return
; routine called with nothing between it and the wrapper, and resets of our own
; (processor shutdown, keyboard controller, port 92h) that come back through the
; BIOS restart. Called from the compiler's code (32-bit cdecl, o32 ret).
BITS 16

extern program_data_segment
extern cpu_breakpoint_and_resume
extern cpu_continuation_codeA

; The BIOS data words where the restart finds its way back (40:67h).
RESUME_OFFSET      equ 467h
RESUME_SEGMENT     equ 469h
CMOS_INDEX         equ 70h
CMOS_DATA          equ 71h
CMOS_SHUTDOWN_NMI_OFF equ 8Fh       ; register 0Fh, non-maskable interrupts off
KBC_STATUS         equ 64h
KBC_INPUT_FULL     equ 02h
KBC_PULSE_RESET    equ 0FEh
SYSTEM_CONTROL_A   equ 92h
SYSTEM_CONTROL_RESET equ 01h
MSW_PROTECTION     equ 0001h
SHUTDOWN_CODE9     equ 09h
CONTINUATION_CODEA equ 1            ; as binding/cpu.asm numbers them

; How boot_reset_and_resume resets the processor.
RESET_SHUTDOWN     equ 0            ; protected mode, then a fault it cannot deliver
RESET_KBC          equ 1
RESET_PORT92       equ 2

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

; Writes AL into CMOS register 0Fh, non-maskable interrupts off.
set_shutdown_code:
    push ax
    mov al, CMOS_SHUTDOWN_NMI_OFF
    out CMOS_INDEX, al
    jmp short $+2
    pop ax
    out CMOS_DATA, al
    ret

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
; with the caller's registers as they are: shutdown code 0Ah, 40:67h at the
; binding's continuation, protected mode, then cpu_breakpoint_and_resume, whose
; return is all that stands between the reset and the caller's check. Uses only
; EAX, ECX and EDX, which a call need not keep.
global boot_resume_directly
boot_resume_directly:
    cli
    push ds
    xor ax, ax
    mov ds, ax
    mov word [RESUME_OFFSET], cpu_continuation_codeA
    mov [RESUME_SEGMENT], cs
    pop ds
    mov al, 0Ah
    call set_shutdown_code
    call enter_protected_mode_without_interrupts
    push dword CONTINUATION_CODEA
    call dword cpu_breakpoint_and_resume
    add esp, 4
    o32 ret

; void boot_reset_and_resume(uint8_t code, uint8_t how): a reset of our own
; with shutdown code `code`, by `how` (RESET_*), with interrupts off. For codes
; other than 09h the BIOS restart jumps through 40:67h; for 09h it loads SS:SP
; from 40:67h and pops ES, DS, the eight general registers and an interrupt
; frame, which this routine leaves there with marker values in AX, CX and DX.
; Returns with the registers and the stack as they were; boot_reset_frame tells
; what the restart of code 09h gave back: 0 as left, else bit 0 AX, 1 CX, 2 DX,
; 3 the flags (the interrupt flag set), 4 DS or ES.
MARK_AX equ 0A1A2h
MARK_CX equ 0C1C2h
MARK_DX equ 0D5D6h

global boot_reset_and_resume
boot_reset_and_resume:
    mov cl, [esp+4]
    mov ch, [esp+8]
    push ebp
    push ebx
    push esi
    push edi
    cli
    mov word [boot_reset_frame], 0
    mov [reset_esp], esp
    mov [reset_how], ch
    mov al, cl
    call set_shutdown_code
    cmp cl, SHUTDOWN_CODE9
    je .frame
    push ds
    xor ax, ax
    mov ds, ax
    mov word [RESUME_OFFSET], .back
    mov [RESUME_SEGMENT], cs
    pop ds
    jmp .reset
.frame:
    ; The frame of code 09h, as the BIOS pops it: ES, DS, DI, SI, BP, SP, BX,
    ; DX, CX, AX, then IP, CS and FLAGS.
    pushf
    push cs
    push word .back_through_frame
    mov ax, MARK_AX
    mov cx, MARK_CX
    mov dx, MARK_DX
    pusha
    push ds
    push es
    mov bx, ss
    push ds
    xor ax, ax
    mov ds, ax
    mov [RESUME_OFFSET], sp
    add word [RESUME_OFFSET], 2     ; the DS just pushed is not part of the frame
    mov [RESUME_SEGMENT], bx
    pop ds
.reset:
    mov al, [reset_how]
    cmp al, RESET_KBC
    je .kbc
    cmp al, RESET_PORT92
    je .port92
    call enter_protected_mode_without_interrupts
    int3
    jmp .never
.kbc:
    in al, KBC_STATUS
    test al, KBC_INPUT_FULL
    jnz .kbc
    mov al, KBC_PULSE_RESET
    out KBC_STATUS, al
    jmp .never
.port92:
    in al, SYSTEM_CONTROL_A
    or al, SYSTEM_CONTROL_RESET
    out SYSTEM_CONTROL_A, al
.never:
    hlt
    jmp .never

.back_through_frame:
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
    cmp ax, MARK_AX
    je .ax_ok
    or word [boot_reset_frame], 1
.ax_ok:
    cmp cx, MARK_CX
    je .cx_ok
    or word [boot_reset_frame], 2
.cx_ok:
    cmp dx, MARK_DX
    je .dx_ok
    or word [boot_reset_frame], 4
.dx_ok:
    pop ax
    test ax, 0200h
    jz .back
    or word [boot_reset_frame], 8
.back:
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
boot_reset_frame: resw 1
trip_esp:  resd 1
reset_esp: resd 1
reset_how: resb 1
