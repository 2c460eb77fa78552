; STEPFIX.COM, the program the test of STEPCNT.COM steps through: a loop of five
; rounds, each calling a routine that is to run untraced and copying 100 bytes
; with one REP MOVSB; a loop of three 80386 forms run 40 times; the end with
; status 7 (an 80386 program: the test runs it on DOSBox-X's 80386). The test expects each instruction's count at the offset that
; `place` holds it to.
CPU 386
BITS 16
ORG 100h

; The next instruction stands at offset %1 (nasm fails on a negative TIMES).
%macro place 1
    times (%1) - ($ - $$ + 100h) db 0
    times ($ - $$ + 100h) - (%1) db 0
%endmacro

ROUNDS equ 5
PAIRS  equ 40                   ; rounds of the loop of three 80386 forms

    place 100h
    mov cx, ROUNDS
round:
    place 103h
    call untraced
    place 106h
    push ds
    pop es
    mov si, buffer
    mov di, buffer + 100
    push cx
    mov cx, 100
    place 112h
    rep movsb
    pop cx
    place 115h
    loop round
    place 117h
    xor ecx, ecx                ; o32: an 80386 form, as are the three of the loop
    place 11Ah
    mov cl, PAIRS
chained:
    place 11Ch
    o32 nop
    place 11Eh
    dec ecx
    place 120h
    jnz near chained
    place 124h
    mov ah, 30h                 ; DOS version: DOS's own code is not counted
    int 21h
    place 128h
    mov ax, 4C07h
    place 12Bh
    int 21h

    place 12Dh
untraced:                       ; the routine left untraced: only its entry counts
    mov ax, 1
    place 130h
    mov bx, 2
    ret

buffer: times 200 db 0
