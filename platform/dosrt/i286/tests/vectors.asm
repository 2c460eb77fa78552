; VECTORS.COM: prints where vectors 6 (invalid opcode) and 22h (the terminate
; address) point, so that a test sees what a program's end left behind.
CPU 8086
BITS 16
ORG 100h

    xor ax, ax
    mov es, ax
    mov bx, 6*4
    call print_vector
    mov dl, ' '
    call print_char
    mov bx, 22h*4
    call print_vector
    mov dl, 13
    call print_char
    mov dl, 10
    call print_char
    mov ax, 4C00h
    int 21h

; ES:BX = a vector, printed as segment:offset.
print_vector:
    mov ax, [es:bx+2]
    call print_hex4
    mov dl, ':'
    call print_char
    mov ax, [es:bx]
    jmp print_hex4

%include "dos_print.inc"
