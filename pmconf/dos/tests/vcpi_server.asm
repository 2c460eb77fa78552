; VCPISRV.COM: a resident program that makes the expanded memory manager in
; front of it look like one that offers VCPI. It answers INT 67h AX=DE00h (the
; presence check) with AH=00h and version 1.0 in BX, and hands every other call,
; with its registers and flags as they came, to the handler that was there
; before. It stays resident until the machine is restarted.
;     nasm -f bin -o VCPISRV.COM vcpi_server.asm
BITS 16
ORG 100h

start:
    jmp install

previous_handler: dd 0

ems_handler:
    cmp ax, 0DE00h
    je .presence_check
    jmp far [cs:previous_handler]
.presence_check:
    xor ah, ah
    mov bx, 0100h
    iret

resident_end:

install:
    mov ax, 3567h               ; get vector 67h
    int 21h
    mov ax, es
    or ax, bx
    jz .no_manager              ; nothing to chain to
    mov [previous_handler], bx
    mov [previous_handler+2], es
    mov dx, ems_handler
    mov ax, 2567h               ; set vector 67h (DS = CS = our segment)
    int 21h
    mov dx, message
    mov ah, 09h
    int 21h
    ; keep the PSP and the handler, in paragraphs
    mov dx, (resident_end - start + 100h + 15) / 16
    mov ax, 3100h
    int 21h

.no_manager:
    mov dx, no_manager
    mov ah, 09h
    int 21h
    mov ax, 4C01h
    int 21h

message:    db "VCPI presence check answered", 13, 10, "$"
no_manager: db "No expanded memory manager to chain to", 13, 10, "$"
