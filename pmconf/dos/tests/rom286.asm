; ROM286.COM NNN: the binding's ROM scans (binding/rom_scan_core.inc, the very
; code PMCONF.EXE links) on the processor it runs on, over ROM images of the
; test's, one for each character n of the arguments: ROMn.BIN (65536 bytes) is
; read into a segment of its own, as the ROM segment F000h is laid out, and
; NEEDn.TXT holds one needle a line. One run for all the images, as DOSBox-X
; now and then fails inside itself at a program's end. 80286 code only (nasm
; refuses any later instruction).
;
; Prints the processor, then for each image "image n", "checksum HHHHHHHH"
; over the words of 8000h to FFFEh and "checksum of 3FFDh HHHHHHHH" over 3FFDh
; words from 8006h (a count that is no multiple of the unrolled eight), then
; for each needle "find NEEDLE: HHHH" with the first offset in 8000h..FFFEh at
; which it lies whole, or "none" (bytes of the needle outside 20h-7Eh shown as
; "?"); "done" at the end. Status 0; 1 and a message when a file cannot be read or the program's
; memory block is too small.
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

    ; The program's memory block must reach past the 64 KB behind its own.
    mov ax, cs
    add ax, 1000h
    mov [rom_segment], ax
    add ax, 1000h
    cmp ax, [2]                         ; the block's end in the PSP
    ja fail_memory

    ; One image a character of the arguments, the blanks between left out.
    mov word [argument], 81h
.argument:
    mov si, [argument]
    lodsb
    mov [argument], si
    cmp al, ' '
    je .argument
    cmp al, 0Dh
    je .end
    call one_image
    jmp .argument
.end:
    mov dx, msg_done
    call print
    mov ax, 4C00h
    int 21h

; AL = the image's character: ROMn.BIN and NEEDn.TXT.
one_image:
    mov [rom_name + 3], al
    mov [needles_name + 4], al
    mov dx, msg_image
    call print
    mov dl, al
    mov ah, 02h
    int 21h
    mov dx, msg_line
    call print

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
    jae .done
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
.done:
    ret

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
    cmp dl, ' '
    jb .other
    cmp dl, '~'
    jbe .put
.other:
    mov dl, '?'                         ; the console gets printable bytes only
.put:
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
fail_memory:
    mov dx, msg_memory
fail:
    call print
    mov ax, 4C01h
    int 21h

%include "dos_print.inc"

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
msg_memory:       db "not enough memory", 13, 10, "$"
msg_image:        db "image $"
rom_name:         db "ROM?.BIN", 0
needles_name:     db "NEED?.TXT", 0
rom_segment:      dw 0
needles_length:   dw 0
argument:         dw 0
needles:          times NEEDLES_MAX db 0
