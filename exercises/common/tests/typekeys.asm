; TYPEKEYS.COM: puts the keys named on its command line into the BIOS keyboard
; buffer (INT 16h function 05h), as if they had been typed, for a program run
; after it without redirected input. A '/' stands for Enter, a '#' for
; Backspace, a '^' for Ctrl-Z, a '~' for the F1 key (an extended key: code 0
; and its scan code); every other character for itself. The buffer holds 15
; keys; a key that does not fit ends the program with errorlevel 1.
;     nasm -f bin -o TYPEKEYS.COM typekeys.asm
BITS 16
ORG 100h

PSP_TAIL_LENGTH equ 80h
PSP_TAIL        equ 81h

start:
    xor ch, ch
    mov cl, [PSP_TAIL_LENGTH]
    mov si, PSP_TAIL
    cld
.skip_blank:                    ; the blank after the program's name
    jcxz .done
    cmp byte [si], ' '
    jne .next
    inc si
    dec cx
    jmp .skip_blank
.next:
    jcxz .done
    lodsb
    dec cx
    cmp al, 13                  ; the end of the tail
    je .done
    push cx
    mov ch, 0                   ; scan code: none needed by DOS's reads
    mov cl, al
    cmp al, '/'
    jne .not_enter
    mov cx, 1C0Dh
.not_enter:
    cmp al, '#'
    jne .not_backspace
    mov cx, 0E08h
.not_backspace:
    cmp al, '^'
    jne .not_ctrl_z
    mov cx, 2C1Ah
.not_ctrl_z:
    cmp al, '~'
    jne .store
    mov cx, 3B00h
.store:
    mov ah, 05h
    int 16h
    pop cx
    test al, al
    jnz .full
    jmp .next
.done:
    mov ax, 4C00h
    int 21h
.full:
    mov ax, 4C01h
    int 21h
