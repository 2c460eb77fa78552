; One software interrupt with the registers of a DosRegs record (dos.h), for the
; runtime and the machine binding. Real mode only.
BITS 16

extern program_data_segment

section .text

; struct DosRegs { uint32_t eax, ebx, ecx, edx, esi, edi; uint16_t flags, es, ds; }
R_EAX   equ 0
R_EBX   equ 4
R_ECX   equ 8
R_EDX   equ 12
R_ESI   equ 16
R_EDI   equ 20
R_FLAGS equ 24
R_ES    equ 26
R_DS    equ 28

; uint16_t dos_int(uint8_t number, DosRegs* regs): carry flag in from bit 0 of
; regs->flags; every register, ES and the flags out into *regs; returns the
; flags. ES and DS go in as regs->es and regs->ds, or as the program's data
; segment where those are 0.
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
    mov [cs:.interrupt + 1], al ; the INT instruction's number byte
    jmp short .fetch            ; the changed instruction is fetched anew
.fetch:
    mov esi, [ebp+12]
    push esi                    ; the regs pointer, for after the call
    pushf
    pop ax
    and ax, 0FFFEh
    mov cx, [esi+R_FLAGS]
    and cx, 1
    or ax, cx
    push ax                     ; the flags to enter with: carry as asked
    mov ax, [esi+R_DS]
    test ax, ax
    jnz .ds_ready
    mov ax, ds
.ds_ready:
    push ax
    mov ax, [esi+R_ES]
    test ax, ax
    jz .es_ready                ; ES already equals the data segment
    mov es, ax
.es_ready:
    mov eax, [esi+R_EAX]
    mov ebx, [esi+R_EBX]
    mov ecx, [esi+R_ECX]
    mov edx, [esi+R_EDX]
    mov edi, [esi+R_EDI]
    mov esi, [esi+R_ESI]
    pop ds
    popf
; INT imm8 with its number byte written above: a whole instruction of its own,
; so that a disassembly of this code keeps in step.
.interrupt:
    int 0
    pushf
    push ds
    mov ds, [cs:program_data_segment]  ; whatever the service left in DS
    mov [cs:scratch], esi
    mov esi, [esp+4]            ; the regs pointer, above the saved DS and flags
    mov [esi+R_EAX], eax
    mov [esi+R_EBX], ebx
    mov [esi+R_ECX], ecx
    mov [esi+R_EDX], edx
    mov [esi+R_EDI], edi
    mov eax, [cs:scratch]
    mov [esi+R_ESI], eax
    mov [esi+R_ES], es
    pop ax
    mov [esi+R_DS], ax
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
