; I286TAB.COM: every form of the 80286 handler (handler.asm), run with fixed
; operands; prints each case's 32-bit registers and arithmetic flags. On an
; 80286 it installs the handler first (and removes it before it ends); on an
; 80386 the same instructions run natively. The tests compare the two outputs.
CPU 386
BITS 16
ORG 100h

    jmp start

%include "handler.asm"
CPU 386

; The flags each case reports: OF SF ZF AF PF CF; without AF after XOR, which
; an 80386 leaves undefined.
ADD_FLAGS equ 08D5h
XOR_FLAGS equ 08C5h

start:
    pushf                           ; FLAGS bits 12-15 clear in real mode: 80286
    pop ax
    or ax, 7000h
    push ax
    popf
    pushf
    pop ax
    test ax, 7000h
    jnz .run
    mov byte [on_286], 1
    mov dx, msg_286
    call print
    call i286_install
.run:
    ; Registers as DOS left them differ between machines: a known start.
    mov eax, 0
    mov ecx, 0
    mov edx, 0
    mov ebx, 0
    mov ebp, 0
    mov esi, 0
    mov edi, 0
    ; Case 1: add without carry, sign set.
    mov eax, 12345678h
    mov ebx, 9ABCDEF0h
    add eax, ebx
    mov cx, ADD_FLAGS
    call report
    ; Case 2: carry out of bit 31, result zero.
    mov eax, 0FFFFFFFFh
    mov ecx, 1
    add eax, ecx
    mov cx, ADD_FLAGS
    call report
    ; Case 3: signed overflow.
    mov edx, 7FFFFFFFh
    mov esi, 1
    add edx, esi
    mov cx, ADD_FLAGS
    call report
    ; Case 4: the lower half zero, the whole not.
    mov edi, 0000FFFFh
    mov ebp, 1
    add edi, ebp
    mov cx, ADD_FLAGS
    call report
    ; Case 5: xor of a register with itself.
    mov edx, 0CAFEBABEh
    xor edx, edx
    mov cx, XOR_FLAGS
    call report
    ; Case 6: xor, sign set, odd parity.
    mov esi, 80000001h
    mov edi, 00000100h
    xor esi, edi
    mov cx, XOR_FLAGS
    call report
    ; Case 7: register moves through BP; the upper halves go along.
    mov eax, 0DEAD0001h
    mov ebp, eax
    mov edi, ebp
    mov cx, ADD_FLAGS
    call report
    ; Case 8: native 16-bit code between emulated forms sees and keeps the
    ; lower halves, and leaves the upper halves alone.
    mov eax, 11112222h
    add ax, 1
    mov bx, ax
    mov ebx, eax
    mov cx, ADD_FLAGS
    call report

%include "tests/i286tab_ext.inc"

    cmp byte [on_286], 0
    je .exit
    call i286_remove
.exit:
    mov dx, msg_done
    call print
    mov ax, 4C00h
    int 21h

; Prints "EAX ECX EDX EBX EBP ESI EDI FLAGS" of the case, the flags masked with
; CX. The registers are stored with o32 mov [disp16], r32.
report:
    pushf
    pop word [flags]
    and [flags], cx
    mov [regs+0], eax
    mov [regs+4], ecx
    mov [regs+8], edx
    mov [regs+12], ebx
    mov [regs+16], ebp
    mov [regs+20], esi
    mov [regs+24], edi
    mov si, regs
    mov cx, 7
.next:
    mov ax, [si+2]
    call print_hex
    mov ax, [si]
    call print_hex
    mov dl, ' '
    call print_char
    add si, 4
    loop .next
    mov ax, [flags]
    call print_hex
    mov dx, crlf
    jmp print

print:
    mov ah, 09h
    int 21h
    ret
print_char:
    mov ah, 02h
    int 21h
    ret
print_hex:                          ; AX as four hex digits
    push cx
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
    call print_char
    pop ax
    loop .digit
    pop cx
    ret

on_286:   db 0
msg_286:  db "80286: handler installed", 13, 10, "$"
msg_done: db "done", 13, 10, "$"
crlf:     db 13, 10, "$"
flags:    dw 0
regs:     times 7 dd 0
