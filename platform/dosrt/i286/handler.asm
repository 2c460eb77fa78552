; The invalid-opcode handler (INT 6) that carries out, on an 80286, 80386
; instruction forms of the compiler's code. Written in 80286 code only (nasm
; refuses anything later here). The upper halves of the eight 32-bit registers
; live in i286_high; the lower halves are the processor's own registers, so
; 16-bit code run natively between two emulated instructions sees them as an
; 80386 would. A form it does not know goes to the INT 6 handler it replaced.
;
; Forms so far (o32 = 66h prefix, registers only where noted):
;   o32 B8+r   mov r32, imm32
;   o32 89/r   mov r32, r32 (register), and mov [disp16], r32 (DS)
;   o32 A3     mov [disp16], eax (DS)
;   o32 01/r   add r32, r32 (register)   flags as an 80386 sets them
;   o32 31/r   xor r32, r32 (register)   flags as an 80386 sets them
;
; Frame while it runs (BP = SP after the first push):
;   [bp+6] FLAGS, [bp+4] CS, [bp+2] IP of the faulting instruction (an 80286
;   pushes the address of the instruction itself), [bp+0] the interrupted BP,
;   then PUSHA's AX at [bp-2] ... DI at [bp-16], then DS, ES.
CPU 286
BITS 16

ARITH_FLAGS equ 08D5h               ; OF SF ZF AF PF CF

section .text

; i286_install: points INT 6 at the handler, keeping the old vector.
i286_install:
    push ax
    push bx
    push es
    xor ax, ax
    mov es, ax
    cli
    mov ax, [es:6*4]
    mov [cs:i286_old_vector], ax
    mov ax, [es:6*4+2]
    mov [cs:i286_old_vector+2], ax
    mov word [es:6*4], i286_int6
    mov [es:6*4+2], cs
    sti
    pop es
    pop bx
    pop ax
    ret

; i286_remove: puts the old INT 6 vector back.
i286_remove:
    push ax
    push es
    xor ax, ax
    mov es, ax
    cli
    mov ax, [cs:i286_old_vector]
    mov [es:6*4], ax
    mov ax, [cs:i286_old_vector+2]
    mov [es:6*4+2], ax
    sti
    pop es
    pop ax
    ret

i286_int6:
    push bp
    mov bp, sp
    pusha
    push ds
    push es
    cld
    les si, [bp+2]                  ; ES:SI = the faulting instruction
    es lodsb
    cmp al, 66h
    jne .unknown
    es lodsb
    mov ah, al
    and ah, 0F8h
    cmp ah, 0B8h
    je .mov_imm
    cmp al, 89h
    je .mov_rm
    cmp al, 0A3h
    je .mov_moffs
    cmp al, 01h
    je .add
    cmp al, 31h
    je .xor
.unknown:
    pop es
    pop ds
    popa
    pop bp
    jmp far [cs:i286_old_vector]

; AL = register number 0-7 -> BX = address (in SS) of its lower half in the frame,
; DI = offset of its upper half in i286_high. SP (4) is not handled: CF set.
.locate:
    and ax, 7
    cmp al, 4
    je .locate_sp
    mov bx, ax
    shl bx, 1
    mov di, bx
    add di, i286_high
    mov bx, [cs:bx+.low_offsets]
    add bx, bp
    clc
    ret
.locate_sp:
    stc
    ret
.low_offsets: dw -2, -4, -6, -8, 0, 0, -14, -16

.mov_imm:                           ; o32 B8+r imm32
    call .locate
    jc .unknown
    es lodsw
    mov [ss:bx], ax
    es lodsw
    mov [cs:di], ax
    jmp .done

; ModRM of a register form: AL = ModRM -> source (reg field) in DX:CX (high:low),
; destination (r/m field) located in BX (its lower half, in SS) and DI (high half). CF set when
; the form is not the register form.
.reg_operands:
    mov ah, al
    shr al, 6
    cmp al, 3
    jne .not_reg
    mov al, ah
    shr al, 3
    push ax
    call .locate
    pop ax
    jc .not_reg
    mov cx, [ss:bx]
    mov dx, [cs:di]
    mov al, ah
    call .locate
    ret
.not_reg:
    stc
    ret

.mov_rm:                            ; o32 89/r
    es lodsb
    mov ah, al
    and ah, 0C7h
    cmp ah, 06h                     ; mod 00, r/m 110: [disp16]
    je .mov_to_disp16
    call .reg_operands
    jc .unknown
    mov [ss:bx], cx
    mov [cs:di], dx
    jmp .done
.mov_moffs:                         ; o32 A3: EAX to [disp16]
    xor al, al
.mov_to_disp16:                     ; AL: the source register in bits 3-5
    shr al, 3
    call .locate
    jc .unknown
    mov cx, [ss:bx]
    mov dx, [cs:di]
    es lodsw
    mov bx, ax
    mov ds, [bp-18]                 ; the interrupted DS
    mov [bx], cx
    mov [bx+2], dx
    jmp .done

.add:                               ; o32 01/r reg: destination += source
    es lodsb
    call .reg_operands
    jc .unknown
    mov ax, [ss:bx]
    add ax, cx                      ; AF and PF come from the lower half
    pushf
    mov [ss:bx], ax
    mov cx, ax                      ; the lower half, for ZF
    mov ax, [cs:di]
    adc ax, dx                      ; CF, SF and OF from the upper half
    pushf
    mov [cs:di], ax
    or cx, ax
    jmp .arith_flags

.xor:                               ; o32 31/r reg: destination ^= source
    es lodsb
    call .reg_operands
    jc .unknown
    mov ax, [ss:bx]
    xor ax, cx
    pushf
    mov [ss:bx], ax
    mov cx, ax
    mov ax, [cs:di]
    xor ax, dx
    pushf
    mov [cs:di], ax
    or cx, ax

; Stack: the upper half's flags, then the lower half's; CX = 0 when the
; 32-bit result is zero. The interrupted flags get OF, SF, CF from the upper
; half, AF and PF from the lower, ZF from the whole.
.arith_flags:
    pop ax                          ; upper half
    pop dx                          ; lower half
    and ax, 0881h                   ; OF SF CF
    and dx, 0014h                   ; AF PF
    or ax, dx
    test cx, cx
    jnz .flags_nonzero
    or ax, 0040h                    ; ZF
.flags_nonzero:
    and word [bp+6], ~ARITH_FLAGS
    or [bp+6], ax

.done:
    mov [bp+2], si                  ; past the emulated instruction
    pop es
    pop ds
    popa
    pop bp
    iret

i286_old_vector: dd 0
; Upper halves of EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI.
i286_high: times 8 dw 0
