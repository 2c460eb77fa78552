; The x87 forms (D8h-DFh) of the 80286 handler (handler.asm, which includes
; this file): an instruction of the coprocessor behind a prefix the 80286
; lacks (67h, 66h, FS, GS). Only the address is the 80386's; the instruction
; itself is the 80287's. The handler works the effective address out, then
; runs the very instruction natively with a 16-bit address, ES:[BX], from a
; small buffer in its own memory, so the coprocessor's stack, status, control
; word and exceptions are exactly those of the 80287.
;
; - Memory forms: the operand's size (by opcode and reg field) is checked
;   against offset FFFFh as for every other memory operand (INT 0Dh, or INT
;   0Ch through SS, nothing carried out); ES = the operand's segment and BX
;   its offset while the instruction runs. The coprocessor sees no register
;   of the processor besides these two, so the handler's values elsewhere do
;   not matter.
; - Register forms have no address: the instruction runs with the program's
;   AX in AX and leaves it there (fnstsw ax is the one that writes it).
; - The environment forms (fldenv, fnstenv, frstor, fnsave) with a 32-bit
;   operand size store the 80387's 32-bit layout, which the 80287 has not;
;   they and the reg fields no coprocessor defines go to the old vector.
; - Synchronisation: the 80286 waits for the coprocessor's BUSY before each
;   ESC instruction by itself, but moves a memory operand through its data
;   channel while it goes on. An FWAIT behind each memory form holds the
;   handler until the operand is read or written, so the program finds its
;   memory as an 80386 leaves it when the next instruction runs. An unmasked
;   exception is then reported at that FWAIT (the PC AT: IRQ 13, served once
;   the handler has returned), where an 80386 reports it at the next x87
;   instruction. The coprocessor's saved instruction and operand addresses
;   (fnstenv, fnsave) name the buffer, not the program's instruction.

X87_UNDEFINED equ 0FFh              ; a reg field no coprocessor defines
X87_16_BIT_ONLY equ 80h             ; the environment forms' 16-bit layout
X87_ES equ 26h
X87_FWAIT equ 9Bh
X87_NOP equ 90h

f_x87:
    call decode_modrm
    mov al, [h_opcode]
    mov [x87_opcode], al
    mov al, [m_reg]
    shl al, 3
    cmp byte [m_mod3], 0
    je .memory
    or al, 0C0h
    or al, [m_rm]
    mov [x87_modrm], al
    mov byte [x87_segment], X87_NOP
    mov byte [x87_wait], X87_NOP
    mov ax, [h_regs+R_AX]
    call x87_instruction
    mov [h_regs+R_AX], ax
    jmp form_done
.memory:
    or al, 07h                      ; mod 00, r/m 111: [bx]
    mov [x87_modrm], al
    mov byte [x87_segment], X87_ES
    mov byte [x87_wait], X87_FWAIT
    mov bl, [h_opcode]
    and bx, 7
    shl bx, 3
    or bl, [m_reg]
    mov bl, [x87_last_byte+bx]
    cmp bl, X87_UNDEFINED
    je .unknown
    test bl, X87_16_BIT_ONLY
    jz .sized
    cmp byte [h_o32], 0
    jne .unknown
    and bl, ~X87_16_BIT_ONLY & 0FFh
.sized:
    push es
    call mem_locate                 ; ES:BX = the operand, or the form faults
    call x87_instruction
    pop es
    jmp form_done
.unknown:
    jmp form_unknown

; The instruction as it runs: written by f_x87 just before the near call to
; it, which empties the prefetch queue, so the processor fetches the bytes
; anew.
x87_instruction:
x87_segment: db X87_ES
x87_opcode: db 0D8h
x87_modrm: db 07h
x87_wait: db X87_FWAIT
    ret

; The last byte of the memory operand (its size less one) by opcode (D8h-DFh)
; and reg field.
%define U X87_UNDEFINED
x87_last_byte:
    db 3, 3, 3, 3, 3, 3, 3, 3                   ; D8h: m32 real
    db 3, U, 3, 3, 13 | X87_16_BIT_ONLY, 1, 13 | X87_16_BIT_ONLY, 1
    ;                                             D9h: fld fst fstp m32,
    ;                                             fldenv fldcw fnstenv fnstcw
    db 3, 3, 3, 3, 3, 3, 3, 3                   ; DAh: m32 integer
    db 3, U, 3, 3, U, 9, U, 9                   ; DBh: fild fist fistp m32,
    ;                                             fld fstp m80
    db 7, 7, 7, 7, 7, 7, 7, 7                   ; DCh: m64 real
    db 7, U, 7, 7, 93 | X87_16_BIT_ONLY, U, 93 | X87_16_BIT_ONLY, 1
    ;                                             DDh: fld fst fstp m64,
    ;                                             frstor fnsave, fnstsw
    db 1, 1, 1, 1, 1, 1, 1, 1                   ; DEh: m16 integer
    db 1, U, 1, 1, 9, 7, 9, 7                   ; DFh: fild fist fistp m16,
    ;                                             fbld fild m64, fbstp fistp m64
%undef U
