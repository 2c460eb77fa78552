; SCRDUMP.COM: writes the colour text screen (80 x 25 characters and their
; attributes, 4000 bytes at B800:0000) to standard output, for a test to read
; what a program left on the screen.
;     nasm -f bin -o SCRDUMP.COM scrdump.asm
BITS 16
ORG 100h

    push ds
    mov ax, 0B800h
    mov ds, ax
    xor dx, dx
    mov cx, 4000
    mov bx, 1
    mov ah, 40h
    int 21h
    pop ds
    mov ax, 4C00h
    int 21h
