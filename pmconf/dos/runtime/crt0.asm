; Start-up of a .COM program of the DOS runtime: checks for an 80386 (with
; instructions that an 8086 runs too), takes the whole 64 KB segment, clears the
; zero-initialised data and calls crt_start with a 32-bit return address (the
; compiler's code returns with o32 ret).
BITS 16

extern crt_start
extern __bss_start
extern __bss_end

; FLAGS bits 12-15: always set on an 8086, always clear in real mode on an 80286,
; writable (IOPL, NT) on an 80386 and later.
FLAGS_HIGH_NIBBLE equ 0F000h
FLAGS_IOPL_NT     equ 07000h
; PSP word at offset 2: first segment beyond the memory DOS gave the program.
PSP_MEMORY_TOP    equ 2
SEGMENT_PARAGRAPHS equ 1000h

section .startup progbits alloc exec

global _start
_start:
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
    test ax, FLAGS_IOPL_NT
    jz .too_old                 ; 80286
    push cx
    popf

    mov ax, [PSP_MEMORY_TOP]
    mov bx, cs
    sub ax, bx
    cmp ax, SEGMENT_PARAGRAPHS
    jb .no_memory

    cli
    mov esp, 0FFFCh             ; 32-bit stack pointer, upper half zero
    sti
    cld
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb
    xor ebp, ebp
    push word 0                 ; high half of the 32-bit return address
    call crt_start              ; never returns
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
.halt:
    hlt
    jmp .halt

msg_cpu:    db "This program needs an 80386 or later processor.", 13, 10, "$"
msg_memory: db "Not enough memory for this program.", 13, 10, "$"
