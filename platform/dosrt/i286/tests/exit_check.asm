; I286EXIT.EXE: the runtime's start-up, built to run on an 80286, with a main of
; its own in nasm (no compiled code, so that it runs on the handler with the
; two forms below). It prints where vector 6 points while it runs and a value
; that passed through EAX, then leaves by the way its first argument names:
;   0-9   function 4Ch with that status (0: a normal end, else an error end)
;   c     reads a key by function 08h, which takes a Ctrl-C (03h) as a break:
;         DOS calls INT 23h and, by the default handler, ends the program
CPU 386
BITS 16

extern command_tail
global crt_start

section .text

crt_start:
    xor ax, ax
    mov es, ax
    mov dx, msg_vector
    call print
    mov ax, [es:6*4+2]
    call print_hex4
    mov dl, ':'
    call print_char
    mov ax, [es:6*4]
    call print_hex4
    push ds
    pop es

    mov eax, 89ABCDEFh              ; o32 B8, then o32 A3
    mov [value], eax
    mov dx, msg_eax
    call print
    mov ax, [value+2]
    call print_hex4
    mov ax, [value]
    call print_hex4
    mov dx, msg_line_end
    call print

    mov si, command_tail + 1        ; the length byte, then the text
.blank:
    lodsb
    cmp al, ' '
    je .blank
    cmp al, 'c'
    je .break
    sub al, '0'
    cmp al, 9
    ja .usage
.end:
    mov ah, 4Ch
    int 21h
.break:
    mov ah, 08h
    int 21h
    mov dx, msg_not_ended           ; the break did not end the program
    call print
    mov al, 9
    jmp .end
.usage:
    mov dx, msg_usage
    call print
    mov al, 2
    jmp .end

%include "dos_print.inc"

section .data
msg_vector:    db "vector 6 $"
msg_eax:       db ", EAX $"
msg_line_end:  db 13, 10, "$"
msg_not_ended: db "not ended by the break", 13, 10, "$"
msg_usage:     db "I286EXIT 0-9 | c", 13, 10, "$"

section .bss
value: resd 1
