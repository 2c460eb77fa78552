; ROM286.COM N: the binding's ROM scans (binding/rom_scan_core.inc, the very
; code PMCONF.EXE links) on the processor it runs on, over a ROM image of the
; test's: ROMn.BIN (65536 bytes) is read into a segment of its own, as the ROM
; segment F000h is laid out, and NEEDn.TXT holds one needle a line (n: the
; first character of the arguments). 80286 code only (nasm refuses any later
; instruction).
;
; Prints the processor, then "checksum HHHHHHHH" over the words of 8000h to
; FFFEh and "checksum of 3FFDh HHHHHHHH" over 3FFDh words from 8006h (a count
; that is no multiple of the unrolled eight), then for each needle "find
; NEEDLE: HHHH" with the first offset in 8000h..FFFEh at which it lies whole,
; or "none". Status 0; 1 and a message when a file cannot be read.
CPU 286
BITS 16
ORG 100h

SEARCH_FIRST   equ 8000h
SEARCH_LAST    equ 0FFFEh
NEEDLES_MAX    equ 1000h

start:
    jmp main

%include "rom_scan_core.inc"

main:
    ; An 80286 clears FLAGS bits 12-15 in real mode; an 80386 keeps them.
    pushf
    pop ax
    or ax, 0F000h
    push ax
    popf
    pushf
    pop ax
    test ax, 0F000h
    mov dx, msg_386
    jnz .say
    mov dx, msg_286
.say:
    call print

    ; The file names' digit from the arguments.
    mov si, 81h
.blank:
    lodsb
    cmp al, ' '
    je .blank
    cmp al, 0Dh
    je fail_arguments
    mov [rom_name + 3], al
    mov [needles_name + 4], al

    mov ax, cs
    add ax, 1000h                       ; the 64 KB behind the program's own
    mov [rom_segment], ax
    mov dx, rom_name
    call open_file
    mov bx, ax
    push ds
    mov ds, [rom_segment]
    xor dx, dx
    call read_half
    mov dx, 8000h
    call read_half
    pop ds
    mov ah, 3Eh
    int 21h

    mov dx, needles_name
    call open_file
    mov bx, ax
    mov ah, 3Fh
    mov cx, NEEDLES_MAX
    mov dx, needles
    int 21h
    jc fail_read
    mov [needles_length], ax
    mov ah, 3Eh
    int 21h

    mov dx, msg_checksum
    mov si, SEARCH_FIRST
    mov cx, 4000h
    call print_checksum
    mov dx, msg_checksum_odd
    mov si, SEARCH_FIRST + 6
    mov cx, 3FFDh
    call print_checksum

    ; One needle a line; CR and LF end a line.
    mov si, needles
.needle:
    mov bx, needles
    add bx, [needles_length]
    cmp si, bx
    jae .end
    mov di, si
.length:
    cmp di, bx
    jae .line
    cmp byte [di], 0Dh
    je .line
    cmp byte [di], 0Ah
    je .line
    inc di
    jmp .length
.line:
    mov cx, di
    sub cx, si                          ; the needle's length
    jcxz .next
    push di
    call find_one
    pop di
.next:
    lea si, [di + 1]
    jmp .needle
.end:
    mov dx, msg_done
    call print
    mov ax, 4C00h
    int 21h

; DX = the text before the sum, SI the first word, CX the words.
print_checksum:
    call print
    push ds
    mov ds, [rom_segment]
    call rom_checksum_words
    pop ds
    push ax
    mov ax, dx
    call print_hex4
    pop ax
    call print_hex4
    mov dx, msg_line
    jmp print

; SI = the needle, CX its length (at least 1).
find_one:
    mov dx, msg_find
    call print
    push si
    push cx
.echo:
    mov dl, [si]
    mov ah, 02h
    int 21h
    inc si
    loop .echo
    pop bx                              ; the length
    pop si
    mov dx, msg_colon
    call print
    mov cx, SEARCH_LAST
    push es
    mov es, [rom_segment]
    mov di, SEARCH_FIRST
    call rom_find
    pop es
    jc .none
    call print_hex4
    jmp .line
.none:
    mov dx, msg_none
    call print
.line:
    mov dx, msg_line
    jmp print

; DX = the name; AX the handle, or the end with status 1.
open_file:
    mov ax, 3D00h
    int 21h
    jc fail_read
    ret

; BX = the handle; 32 KB into DS:DX.
read_half:
    mov ah, 3Fh
    mov cx, 8000h
    int 21h
    jc fail_read_far
    cmp ax, cx
    jne fail_read_far
    ret

fail_read_far:
    push cs
    pop ds
fail_read:
    mov dx, msg_read
    jmp fail
fail_arguments:
    mov dx, msg_arguments
fail:
    call print
    mov ax, 4C01h
    int 21h

print:
    push ax
    mov ah, 09h
    int 21h
    pop ax
    ret

; AX in four hexadecimal digits.
print_hex4:
    push cx
    push dx
    mov cx, 4
.digit:
    rol ax, 4
    push ax
    and al, 0Fh
    add al, '0'
    cmp al, '9'
    jbe .put
    add al, 'A' - '9' - 1
.put:
    mov dl, al
    mov ah, 02h
    int 21h
    pop ax
    loop .digit
    pop dx
    pop cx
    ret

msg_286:          db "processor 80286", 13, 10, "$"
msg_386:          db "processor 80386", 13, 10, "$"
msg_checksum:     db "checksum $"
msg_checksum_odd: db "checksum of 3FFDh $"
msg_find:         db "find $"
msg_colon:        db ": $"
msg_none:         db "none$"
msg_line:         db 13, 10, "$"
msg_done:         db "done", 13, 10, "$"
msg_read:         db "cannot read the ROM image or the needles", 13, 10, "$"
msg_arguments:    db "usage: ROM286 N", 13, 10, "$"
rom_name:         db "ROM?.BIN", 0
needles_name:     db "NEED?.TXT", 0
rom_segment:      dw 0
needles_length:   dw 0
needles:          times NEEDLES_MAX db 0
