; One software interrupt with the registers of a DosRegs record (dos.h), for the
; runtime and the machine binding. Real mode only.
BITS 16

extern program_data_segment

section .text

; struct DosRegs { uint32_t eax, ebx, ecx, edx, esi, edi; uint16_t flags, es; }
R_EAX   equ 0
R_EBX   equ 4
R_ECX   equ 8
R_EDX   equ 12
R_ESI   equ 16
R_EDI   equ 20
R_FLAGS equ 24
R_ES    equ 26

; uint16_t dos_int(uint8_t number, DosRegs* regs): carry flag in from bit 0 of
; regs->flags; every register and the flags out into *regs; returns the flags.
; ES goes in as regs->es when that is not 0, DS otherwise.
global dos_int
dos_int:
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    push ds
    push es

    mov al, [ebp+8]
    mov [cs:.number], al
    jmp short .fetch            ; the changed instruction is fetched anew
.fetch:
    mov esi, [ebp+12]
    push esi
    mov ax, [esi+R_ES]
    test ax, ax
    jz .same_es
    mov es, ax
.same_es:
    mov eax, [esi+R_EAX]
    mov ebx, [esi+R_EBX]
    mov ecx, [esi+R_ECX]
    mov edx, [esi+R_EDX]
    mov edi, [esi+R_EDI]
    clc
    test byte [esi+R_FLAGS], 1
    jz .carry_ready
    stc
.carry_ready:
    mov esi, [esi+R_ESI]
    db 0CDh                     ; INT imm8
.number:
    db 0
    pushf
    push ds
    mov ds, [cs:program_data_segment]  ; whatever the service left in DS
    mov [cs:scratch], esi
    mov esi, [esp+4]            ; regs pointer, above the saved DS and flags
    mov [esi+R_EAX], eax
    mov [esi+R_EBX], ebx
    mov [esi+R_ECX], ecx
    mov [esi+R_EDX], edx
    mov [esi+R_EDI], edi
    mov eax, [cs:scratch]
    mov [esi+R_ESI], eax
    mov [esi+R_ES], es
    pop ax                      ; DS as the service left it (unused)
    pop ax
    mov [esi+R_FLAGS], ax
    add sp, 4                   ; the regs pointer
    movzx eax, ax

    pop es
    pop ds
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

scratch: dd 0                   ; in the code segment, reached with CS:
