; Start-up of a DOS .EXE of the runtime (layout in exe.ld): checks for an 80386
; with instructions that an 8086 runs too, sets DS = ES = SS to the data segment
; with the stack at its top, gives the rest of DOS's memory back, clears the
; zero-initialised data, copies the command tail, and calls crt_start with a
; 32-bit return address (the compiler's code returns with o32 ret).
BITS 16

extern crt_start
extern __bss_start
extern __bss_end
extern __code_paragraphs

; FLAGS bits 12-15: always set on an 8086, always clear in real mode on an 80286,
; writable (IOPL, NT) on an 80386 and later.
FLAGS_HIGH_NIBBLE  equ 0F000h
FLAGS_IOPL_NT      equ 07000h
; PSP word at offset 2: first segment beyond the memory DOS gave the program.
PSP_MEMORY_TOP     equ 2
PSP_COMMAND_TAIL   equ 80h
SEGMENT_PARAGRAPHS equ 1000h

section .startup progbits alloc exec

global _start
_start:
    push cs
    pop ds                      ; the messages below are in the code segment
    pushf
    pop ax
    mov cx, ax                  ; the flags as found, restored below
    and ax, 0FFFh
    push ax
    popf
    pushf
    pop ax
    and ax, FLAGS_HIGH_NIBBLE
    cmp ax, FLAGS_HIGH_NIBBLE
    je .too_old                 ; 8086 or 8088
    mov ax, cx
    or ax, FLAGS_IOPL_NT
    push ax
    popf
    pushf
    pop ax
    ; In virtual-8086 mode (under a memory manager) these bits may refuse to
    ; change, but then the flags as found already show the IOPL: an 80286 in
    ; real mode always stores zeros there.
    or ax, cx
    test ax, FLAGS_IOPL_NT
    jz .too_old                 ; 80286
    push cx
    popf

    ; ES still holds the PSP.
    mov ax, cs
    mov [cs:program_code_segment], ax
    add ax, __code_paragraphs
    mov [cs:program_data_segment], ax
    mov [cs:program_psp_segment], es
    mov bx, ax
    add bx, SEGMENT_PARAGRAPHS
    jc .no_memory
    cmp [es:PSP_MEMORY_TOP], bx
    jb .no_memory
    sub bx, [cs:program_psp_segment]
    mov ah, 4Ah                 ; keep only PSP, code and the 64 KB data segment
    int 21h

    cli
    mov ax, [cs:program_data_segment]
    mov ss, ax
    mov esp, 0FFFCh             ; 32-bit stack pointer, upper half zero
    sti
    mov ds, ax
    mov es, ax
    cld
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb

    mov di, command_tail
    mov si, PSP_COMMAND_TAIL
    mov cx, 128
    push ds
    mov ds, [cs:program_psp_segment]
    rep movsb
    pop ds

    xor ebp, ebp
    push word 0                 ; high half of the 32-bit return address
    call crt_start              ; never returns
.halt:
    hlt
    jmp .halt

.too_old:
    push cx
    popf
    mov dx, msg_cpu
    jmp .fail
.no_memory:
    mov dx, msg_memory
.fail:
    mov ah, 09h
    int 21h
    mov ax, 4C01h
    int 21h
    jmp .halt

msg_cpu:    db "This program needs an 80386 or later processor.", 13, 10, "$"
msg_memory: db "Not enough memory for this program.", 13, 10, "$"

; Kept in the code segment, where interrupt handlers and the continuations after
; a processor reset find them whatever DS holds.
global program_code_segment
global program_data_segment
global program_psp_segment
program_code_segment: dw 0
program_data_segment: dw 0
program_psp_segment:  dw 0

section .bss
global command_tail
command_tail: resb 128
