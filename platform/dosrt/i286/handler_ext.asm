; The INT 6 handler's 0Fh opcodes, multiplications, divisions and shifts, in
; 80286 code only. Included by handler.asm, whose interface it uses (the
; register file h_regs, the decoded ModRM operand, set_flags, form_done).
;
; Forms (o32: 32-bit operands, else 16; memory operands with either addressing):
;   0F 80h-8Fh  jcc rel16 (rel32 with o32)
;   0F 90h-9Fh  setcc r/m8
;   0F B6h/B7h  movzx r, r/m8 / r/m16;  0F BEh/BFh movsx likewise
;   0F AFh      imul r, r/m;            69h, 6Bh imul r, r/m, imm
;   0F A4h/A5h  shld r/m32, r32, imm8/CL;  0F ACh/ADh shrd likewise (o32 only)
;   0F BCh      bsf r, r/m: a zero source sets ZF and leaves the destination
;   0F BAh /4   bt r/m, imm8 (the bit number taken modulo the operand size)
;   0F 01h /0-/3  sgdt, sidt, lgdt, lidt of a memory operand without o32: the
;               80286's own instruction on the resolved address (sidt and sgdt
;               store the sixth byte as the 80286 does, FFh)
;   C0h-D3h     shifts and rotates of r/m8 and r/m16 (the 80286's own, on the
;               operand); of r/m32 /4 shl, /5 shr, /6 shl, /7 sar
;   F6h/F7h /4-/7  mul, imul, div, idiv of r/m8, r/m16, r/m32
;
; Flags as the 80386 defines them; where it leaves one undefined the handler
; leaves the program's flag as it was (after multiplications SF ZF AF PF,
; after divisions all six, after shifts AF and, for counts above 1, it sets OF
; to whether the sign changed). A shift count is taken modulo 32; a count of 0
; changes neither the operand nor a flag.
;
; A division by zero, or a quotient too large for its register, raises INT 0
; as the 80386 does: the vector gets a frame with the address of the division
; (its prefixes included) and the registers as before it (fault_vector).
; Every other 0Fh opcode, the 32-bit rotates and 16-bit shld/shrd go to
; form_unknown; so do mov to and from CR0, which only the 80386 path runs.

; ----------------------------------------------------------------- 0Fh opcodes

; Entered with h_ip after the 0Fh byte: the second byte fetched in line,
; near jcc (80h-8Fh, among the most frequent forms) on a path of its own, the
; rest of 90h-BFh through one table jump (AL keeps the byte), 01h apart.
ext_0f:
    mov es, [h_cs]
    mov bx, [h_ip]
    mov al, [es:bx]
    inc bx
    cmp al, 90h
    jae .table
    cmp al, 80h
    jae ext_jcc                     ; ES:BX = its displacement
    mov [h_ip], bx
    push ds
    pop es
    cmp al, 01h
    je ext_descriptor_table
    jmp form_unknown
.table:
    mov [h_ip], bx
    push ds
    pop es
    cmp al, 0C0h
    jae .unknown
    mov bl, al
    xor bh, bh
    shl bx, 1
    jmp [ext_0f_table-2*90h+bx]
.unknown:
    jmp form_unknown

; 0F 80h-8Fh: jcc, ES:BX = the displacement (16 bits, 32 with o32).
ext_jcc:
    cmp byte [h_o32], 0
    jne .rel32
    mov cx, [es:bx]
    add bx, 2
    push ds
    pop es
    mov [h_ip], bx                  ; not taken: past the form
    mov si, ax
    and si, 0Fh
    shl si, 1
    mov dx, [h_flags]
    and dx, ARITH_FLAGS
    push dx
    popf                            ; arithmetic flags only: IF, TF, DF stay clear
    jmp [ext_jcc_tests+si]
.rel32:                             ; the core's jump_rel checks the target
    push ds
    pop es
    mov [h_ip], bx
    mov cl, al
    call fetch32
    xchg ax, cx                     ; AL = the condition, CX = the displacement
    call test_cond
    test al, al
    jz .not_taken
    mov ax, cx
    call jump_rel
.not_taken:
    jmp form_done

ext_jcc_tests:
    dw .o, .no, .b, .nb, .z, .nz, .be, .a, .s, .ns, .p, .np, .l, .ge, .le, .g
%macro JCC_TEST 2
%1: j%2 ext_jcc_taken
    jmp form_done
%endmacro
    JCC_TEST .o, o
    JCC_TEST .no, no
    JCC_TEST .b, b
    JCC_TEST .nb, nb
    JCC_TEST .z, z
    JCC_TEST .nz, nz
    JCC_TEST .be, be
    JCC_TEST .a, a
    JCC_TEST .s, s
    JCC_TEST .ns, ns
    JCC_TEST .p, p
    JCC_TEST .np, np
    JCC_TEST .l, l
    JCC_TEST .ge, ge
    JCC_TEST .le, le
    JCC_TEST .g, g
ext_jcc_taken:                      ; BX = past the form, CX = the displacement
    add bx, cx                      ; a 16-bit target wraps, as on the 80386
    mov [h_ip], bx
    jmp form_done

; 0F 90h-9Fh: setcc r/m8 (1 when the condition holds, else 0).
ext_setcc:
    call decode_modrm
    call test_cond
    call rm_write8
    jmp form_done

ext_movzx8:                         ; 0F B6h
    call decode_modrm
    call rm_read8
    xor ah, ah
    xor dx, dx
    jmp ext_to_reg
ext_movsx8:                         ; 0F BEh
    call decode_modrm
    call rm_read8
    cbw
    cwd
    jmp ext_to_reg
ext_movzx16:                        ; 0F B7h
    call decode_modrm
    call rm_read16
    xor dx, dx
    jmp ext_to_reg
ext_movsx16:                        ; 0F BFh
    call decode_modrm
    call rm_read16
    cwd
; DX:AX -> the register of the reg field, of the operand size.
ext_to_reg:
    mov bl, [m_reg]
    xor bh, bh
    shl bx, 2
    mov [h_regs+bx], ax
    cmp byte [h_o32], 0
    je .done
    mov [h_regs+bx+2], dx
.done:
    jmp form_done

; 0F AFh: imul r, r/m.
ext_imul_rm:
    call decode_modrm
    call rm_read_v
    mov cx, dx
    mov si, ax
    mov bl, [m_reg]
    call reg_read_v
    jmp ext_imul_to_reg

; 0F BCh: bsf r, r/m. The 80386 leaves the destination as it was when the
; source is zero, and sets ZF then only.
ext_bsf:
    call decode_modrm
    call rm_read_v
    mov cx, ax
    or cx, dx
    jz .zero
    xor cx, cx
    test ax, ax
    jnz .scan
    mov ax, dx
    mov cl, 16                      ; CX = 16: the bit number of DX's bit 0
.scan:
    test al, al
    jnz .bit
    mov al, ah                      ; a zero low byte: eight bits at once
    add cl, 8
.bit:
    shr al, 1
    jc .found
    inc cx
    jmp .bit
.found:
    mov ax, cx
    xor dx, dx
    mov bl, [m_reg]
    call reg_write_v
    xor ax, ax
    jmp .flags
.zero:
    mov ax, FLAG_ZF
.flags:
    mov cx, FLAG_ZF
    call set_flags
    jmp form_done

; 0F BAh /4: bt r/m, imm8. CF = the bit; the number is taken modulo the
; operand size, so the operand itself is the one read, register or memory.
ext_bit_test:
    call decode_modrm
    cmp byte [m_reg], 4
    jne .unknown
    call fetch8
    mov cl, al
    call rm_read_v
    and cl, 1Fh
    cmp byte [h_o32], 0
    jne .sized
    and cl, 0Fh
.sized:
    cmp cl, 16
    jb .low
    mov ax, dx
    sub cl, 16
.low:
    shr ax, cl
    and ax, FLAG_CF
    mov cx, FLAG_CF
    call set_flags
    jmp form_done
.unknown:
    jmp form_unknown

; 0F 01h /0-/3 of memory, without o32: sgdt, sidt, lgdt, lidt on the 80286
; itself, at the address the 32-bit addressing resolved (the 6 bytes within
; the segment, or the 80386's fault).
ext_descriptor_table:
    call decode_modrm
    cmp byte [m_mod3], 0
    jne .unknown
    cmp byte [h_o32], 0
    jne .unknown                    ; a 32-bit base: the 80386's only
    mov al, [m_reg]
    cmp al, 3
    ja .unknown
    push es
    mov bx, 5
    call mem_locate                 ; ES:BX
    cmp al, 1
    jb .sgdt
    je .sidt
    cmp al, 2
    je .lgdt
    lidt [es:bx]
    jmp .done
.sgdt:
    sgdt [es:bx]
    jmp .done
.sidt:
    sidt [es:bx]
    jmp .done
.lgdt:
    lgdt [es:bx]
.done:
    pop es
    jmp form_done
.unknown:
    jmp form_unknown

; 0F A4h, A5h (shld) and ACh, ADh (shrd) of 32-bit operands, count imm8 or CL.
ext_double_shift:
    mov [ext_second], al
    call decode_modrm
    cmp byte [h_o32], 0
    je .unknown
    test byte [ext_second], 1
    jnz .by_cl
    call fetch8
    jmp .count
.by_cl:
    mov al, [h_regs+R_CX]
.count:
    and al, 1Fh
    jz .done
    mov cl, al
    mov bl, [m_reg]
    call reg_read32
    mov si, dx
    mov di, ax
    call rm_read32
    test byte [ext_second], 08h     ; ACh, ADh
    jz .left
    call ext_dshr
    jmp ext_shift_result
.left:
    call ext_dshl
    jmp ext_shift_result
.done:
    jmp form_done
.unknown:
    jmp form_unknown

; ------------------------------------------------------------------- shifts

; C0h-D3h with the ModRM decoded: count imm8 (C0h, C1h), 1 (D0h, D1h) or CL
; (D2h, D3h), taken modulo 32 as the 80386 (and the 80286) do.
ext_shift:
    mov al, [h_opcode]
    cmp al, 0D0h
    jae .fixed
    call fetch8
    jmp .count
.fixed:
    mov ah, al
    mov al, 1
    test ah, 2
    jz .count
    mov al, [h_regs+R_CX]
.count:
    and al, 1Fh
    mov cl, al
    mov bl, [m_reg]
    xor bh, bh
    shl bx, 1
    test byte [h_opcode], 1
    jz ext_shift8
    cmp byte [h_o32], 0
    je ext_shift16
    ; 32 bits: shl, shr, sar
    cmp bl, 2*4
    jb .unknown
    test cl, cl
    jz .done
    call rm_read32
    xor si, si                      ; the bits shifted in
    xor di, di
    cmp bl, 2*5
    je .right
    cmp bl, 2*7
    je .arithmetic
    call ext_dshl
    jmp ext_shift_result
.arithmetic:
    test dx, dx
    jns .right
    not si
    not di
.right:
    call ext_dshr
    jmp ext_shift_result
.done:
    jmp form_done
.unknown:
    jmp form_unknown

; 8- and 16-bit: the 80286's own instruction on the operand, which gives the
; 80386's result and flags. BX = the reg field times 2, CL = the count.
ext_shift16:
    call rm_read16
    call ext_shift_native
    call rm_write16
    jmp form_done
ext_shift8:
    call rm_read8
    add bx, 16
    call ext_shift_native
    call rm_write8
    jmp form_done

; AX / AL shifted by the operation BX selects (ext_shift_ops), CL times, on
; the program's flags, which then take the result's.
ext_shift_native:
    push ax
    mov ax, [h_flags]
    and ax, ARITH_FLAGS
    push ax
    popf                            ; arithmetic flags only: IF, TF, DF stay clear
    pop ax
    call [ext_shift_ops+bx]
    jmp take_flags

ext_shift_ops:
    dw .rol16, .ror16, .rcl16, .rcr16, .shl16, .shr16, .shl16, .sar16
    dw .rol8, .ror8, .rcl8, .rcr8, .shl8, .shr8, .shl8, .sar8
%macro NATIVE_SHIFT 3
%1: %2 %3, cl
    ret
%endmacro
    NATIVE_SHIFT .rol16, rol, ax
    NATIVE_SHIFT .ror16, ror, ax
    NATIVE_SHIFT .rcl16, rcl, ax
    NATIVE_SHIFT .rcr16, rcr, ax
    NATIVE_SHIFT .shl16, shl, ax
    NATIVE_SHIFT .shr16, shr, ax
    NATIVE_SHIFT .sar16, sar, ax
    NATIVE_SHIFT .rol8, rol, al
    NATIVE_SHIFT .ror8, ror, al
    NATIVE_SHIFT .rcl8, rcl, al
    NATIVE_SHIFT .rcr8, rcr, al
    NATIVE_SHIFT .shl8, shl, al
    NATIVE_SHIFT .shr8, shr, al
    NATIVE_SHIFT .sar8, sar, al

; A 32-bit shift's end: DX:AX = the result, CF = the last bit shifted out,
; ext_before = the destination before it. Writes the result; OF is whether
; the sign changed (the 80386's OF for a count of 1); SF ZF PF of the result.
ext_shift_result:
    sbb cx, cx
    call rm_write32
    call flags_szp32
    mov ax, dx
    xor ax, [ext_before+2]
    and ax, 8000h
    shr ax, 4                       ; bit 15 -> OF (bit 11)
    and cx, FLAG_CF
    or ax, cx
    mov cx, FLAG_OF | FLAG_CF
    call set_flags
    jmp form_done

; ext_dshr: DX:AX = the destination, SI:DI = the bits that come in at its top,
; CL = the count (1-31) -> DX:AX = the destination shifted right, CF = the
; last bit shifted out; ext_before = the destination. Keeps BX.
; The first CL-1 places move as words and shifts, the last one through CF.
ext_dshr:
    mov [ext_before], ax
    mov [ext_before+2], dx
    push bx
    dec cl
    cmp cl, 16
    jb .within
    mov ax, dx                      ; a word at once
    mov dx, di
    mov di, si
    sub cl, 16
.within:
    test cl, cl
    jz .last
    mov ch, 16
    sub ch, cl
    shr ax, cl                      ; each word takes the low bits of the next
    mov bx, dx
    xchg cl, ch
    shl bx, cl
    xchg cl, ch
    or ax, bx
    shr dx, cl
    mov bx, di
    xchg cl, ch
    shl bx, cl
    xchg cl, ch
    or dx, bx
    shr di, cl                      ; its bit 0 is the one that comes in last
.last:
    shr di, 1
    rcr dx, 1
    rcr ax, 1
    pop bx
    ret

; ext_dshl: the same to the left; SI:DI = the bits that come in at the
; bottom (from SI's top).
ext_dshl:
    mov [ext_before], ax
    mov [ext_before+2], dx
    push bx
    dec cl
    cmp cl, 16
    jb .within
    mov dx, ax
    mov ax, si
    mov si, di
    sub cl, 16
.within:
    test cl, cl
    jz .last
    mov ch, 16
    sub ch, cl
    shl dx, cl
    mov bx, ax
    xchg cl, ch
    shr bx, cl
    xchg cl, ch
    or dx, bx
    shl ax, cl
    mov bx, si
    xchg cl, ch
    shr bx, cl
    xchg cl, ch
    or ax, bx
    shl si, cl                      ; its bit 15 is the one that comes in last
.last:
    shl si, 1
    rcl ax, 1
    rcl dx, 1
    pop bx
    ret

; ---------------------------------------------------------- multiplications

; 69h (imm of the operand size), 6Bh (imm8 sign-extended) with the ModRM
; decoded: imul r, r/m, imm.
ext_imul_imm:
    cmp byte [h_opcode], 6Bh
    je .imm8
    call fetch_imm_v
    jmp .have
.imm8:
    call fetch_simm8
.have:
    mov cx, dx
    mov si, ax
    call rm_read_v
; DX:AX times CX:SI (AX times SI without o32), signed, into the register of
; the reg field; CF = OF = the product did not fit.
ext_imul_to_reg:
    mov bl, [m_reg]
    cmp byte [h_o32], 0
    je .w16
    call ext_imul32
    call ext_signed_overflow
    sbb di, di
    mov ax, [ext_product]
    mov dx, [ext_product+2]
    call reg_write32
    jmp ext_overflow_flags
.w16:
    imul si
    sbb di, di
    call reg_write16
; DI = -1 when the product did not fit (CF and OF), else 0.
ext_overflow_flags:
    mov ax, di
    mov cx, FLAG_CF | FLAG_OF
    call set_flags
    jmp form_done

; F6h/F7h /4-/7 with the ModRM decoded: mul, imul, div, idiv.
ext_muldiv:
    xor bx, bx                      ; ext_size: 0 byte, 1 word, 2 dword
    test byte [h_opcode], 1
    jz .sized
    mov bl, 1
    add bl, [h_o32]
.sized:
    mov [ext_size], bl
    cmp byte [m_reg], 6
    jae ext_divide
    cmp bl, 1
    jb .mul8
    je .mul16
    call rm_read32
    mov cx, dx
    mov si, ax
    mov ax, [h_regs+R_AX]
    mov dx, [h_regs+R_AX+2]
    cmp byte [m_reg], 5
    je .imul32
    call ext_umul32
    mov ax, [ext_product+4]
    or ax, [ext_product+6]
    neg ax                          ; CF: the upper half is not zero
    jmp .store32
.imul32:
    call ext_imul32
    call ext_signed_overflow
.store32:
    sbb di, di
    mov ax, [ext_product]
    mov [h_regs+R_AX], ax
    mov ax, [ext_product+2]
    mov [h_regs+R_AX+2], ax
    mov ax, [ext_product+4]
    mov [h_regs+R_DX], ax
    mov ax, [ext_product+6]
    mov [h_regs+R_DX+2], ax
    jmp ext_overflow_flags
.mul16:
    call rm_read16
    mov si, ax
    mov ax, [h_regs+R_AX]
    cmp byte [m_reg], 5
    je .imul16
    mul si
    jmp .store16
.imul16:
    imul si
.store16:
    sbb di, di
    mov [h_regs+R_AX], ax
    mov [h_regs+R_DX], dx
    jmp ext_overflow_flags
.mul8:
    call rm_read8
    mov cl, al
    mov al, [h_regs+R_AX]
    cmp byte [m_reg], 5
    je .imul8
    mul cl
    jmp .store8
.imul8:
    imul cl
.store8:
    sbb di, di
    mov [h_regs+R_AX], ax
    jmp ext_overflow_flags

; ext_umul32: DX:AX times CX:SI, unsigned -> ext_product (64 bits). Keeps
; every register.
ext_umul32:
    push ax
    push bx
    push dx
    push di
    mov bx, ax
    mov di, dx
    mul si                          ; low times low
    mov [ext_product], ax
    mov [ext_product+2], dx
    mov ax, di
    mul cx                          ; high times high
    mov [ext_product+4], ax
    mov [ext_product+6], dx
    mov ax, bx
    mul cx                          ; the two cross products
    add [ext_product+2], ax
    adc [ext_product+4], dx
    adc word [ext_product+6], 0
    mov ax, di
    mul si
    add [ext_product+2], ax
    adc [ext_product+4], dx
    adc word [ext_product+6], 0
    pop di
    pop dx
    pop bx
    pop ax
    ret

; ext_imul32: the same, signed: the unsigned product less 2^32 times each
; operand whose partner is negative. Keeps every register.
ext_imul32:
    call ext_umul32
    test dx, dx
    jns .first_positive
    sub [ext_product+4], si
    sbb [ext_product+6], cx
.first_positive:
    test cx, cx
    jns .done
    sub [ext_product+4], ax
    sbb [ext_product+6], dx
.done:
    ret

; CF = the signed ext_product needs more than its low 32 bits. Keeps every
; register.
ext_signed_overflow:
    push ax
    push dx
    mov ax, [ext_product+2]
    cwd
    cmp dx, [ext_product+4]
    jne .over
    cmp dx, [ext_product+6]
    jne .over
    pop dx
    pop ax
    clc
    ret
.over:
    pop dx
    pop ax
    stc
    ret

; ---------------------------------------------------------------- divisions

; div, idiv of every size as one 64-by-32-bit division of magnitudes: the
; dividend extended to 64 bits into ext_dividend, the divisor to 32 bits in
; CX:SI (zero-extended for div, sign-extended for idiv), then the quotient
; checked against the limit of its register.
ext_divide:
    mov al, [m_reg]
    sub al, 6
    mov [ext_signed], al            ; 0 div, 1 idiv
    mov bl, [ext_size]
    cmp bl, 1
    jb .byte
    je .word
    call rm_read32
    mov cx, dx
    mov si, ax
    mov ax, [h_regs+R_DX]
    mov [ext_dividend+4], ax
    mov ax, [h_regs+R_DX+2]
    mov [ext_dividend+6], ax
    mov ax, [h_regs+R_AX]
    mov dx, [h_regs+R_AX+2]
    jmp .dividend
.byte:                              ; AX by r/m8: both to 16 bits first
    call rm_read8
    xor ah, ah
    cmp byte [ext_signed], 0
    je .byte_unsigned
    cbw
    mov si, ax
    mov ax, [h_regs+R_AX]
    cwd
    jmp .extend
.byte_unsigned:
    mov si, ax
    mov ax, [h_regs+R_AX]
    xor dx, dx
    jmp .extend
.word:
    call rm_read16
    mov si, ax
    mov ax, [h_regs+R_AX]
    mov dx, [h_regs+R_DX]
; DX:AX = the dividend and SI the divisor of 16 bits at most: both extended.
.extend:
    xor cx, cx
    xor bx, bx
    cmp byte [ext_signed], 0
    je .extended
    test si, si
    jns .divisor_extended
    dec cx
.divisor_extended:
    test dx, dx
    jns .extended
    dec bx
.extended:
    mov [ext_dividend+4], bx
    mov [ext_dividend+6], bx
.dividend:
    mov [ext_dividend], ax
    mov [ext_dividend+2], dx
    mov ax, si
    or ax, cx
    jz .fault
    xor ax, ax
    mov [ext_negate_quotient], ax   ; and ext_negate_remainder
    cmp byte [ext_signed], 0
    je .magnitudes
    test byte [ext_dividend+7], 80h
    jz .dividend_positive
    mov word [ext_negate_quotient], 0101h
    mov bx, ext_dividend
    not word [bx]
    not word [bx+2]
    not word [bx+4]
    not word [bx+6]
    add word [bx], 1
    adc word [bx+2], 0
    adc word [bx+4], 0
    adc word [bx+6], 0
.dividend_positive:
    test cx, cx
    jns .magnitudes
    xor byte [ext_negate_quotient], 1
    neg cx
    neg si
    sbb cx, 0
.magnitudes:
    ; a quotient of 32 bits at most: the dividend's upper half below the divisor
    cmp [ext_dividend+6], cx
    ja .fault
    jb .divide
    cmp [ext_dividend+4], si
    jae .fault
.divide:
    call ext_udiv64                 ; DX:AX = quotient, CX:SI = remainder
    ; the limit of the quotient's register: 2^n - 1 unsigned; signed 2^(n-1) - 1,
    ; or 2^(n-1) for a negative quotient
    mov bl, [ext_signed]
    mov bh, bl
    shl bl, 1
    add bl, bh
    add bl, [ext_size]
    xor bh, bh
    shl bx, 2
    mov di, [ext_limits+bx]
    mov bx, [ext_limits+bx+2]
    push ax
    mov al, [ext_negate_quotient]   ; 1 only for a negative signed quotient
    xor ah, ah
    add di, ax
    adc bx, 0
    pop ax
    cmp dx, bx
    ja .fault
    jb .in_range
    cmp ax, di
    ja .fault
.in_range:
    cmp byte [ext_negate_quotient], 0
    je .quotient_done
    neg dx
    neg ax
    sbb dx, 0
.quotient_done:
    cmp byte [ext_negate_remainder], 0
    je .store
    neg cx
    neg si
    sbb cx, 0
.store:
    mov bl, [ext_size]
    cmp bl, 1
    jb .store8
    je .store16
    mov [h_regs+R_AX], ax
    mov [h_regs+R_AX+2], dx
    mov [h_regs+R_DX], si
    mov [h_regs+R_DX+2], cx
    jmp form_done
.store16:
    mov [h_regs+R_AX], ax
    mov [h_regs+R_DX], si
    jmp form_done
.store8:                            ; AL = the quotient, AH = the remainder
    mov bx, si
    mov ah, bl
    mov [h_regs+R_AX], ax
    jmp form_done
.fault:
    xor al, al
    jmp fault_vector

; ext_udiv64: ext_dividend / CX:SI, unsigned, the dividend's upper half below
; the divisor -> DX:AX = the quotient, CX:SI = the remainder. Keeps BX, DI.
ext_udiv64:
    test cx, cx
    jnz .long
    mov dx, [ext_dividend+4]        ; below SI, so each DIV fits
    mov ax, [ext_dividend+2]
    div si
    mov cx, ax
    mov ax, [ext_dividend]
    div si
    mov si, dx
    mov dx, cx
    xor cx, cx
    ret
.long:                              ; a divisor above 16 bits: a bit a step
    push bx
    push di
    mov [ext_divisor], si
    mov [ext_divisor+2], cx
    mov bx, [ext_dividend+4]        ; DX:BX = the remainder
    mov dx, [ext_dividend+6]
    mov si, [ext_dividend]          ; DI:SI = the dividend's low half, the
    mov di, [ext_dividend+2]        ; quotient coming in at its bottom
    mov cx, 32
.bit:
    shl si, 1
    rcl di, 1
    rcl bx, 1
    rcl dx, 1
    jc .subtract                    ; 33 bits: above any divisor
    cmp dx, [ext_divisor+2]
    jb .next
    ja .subtract
    cmp bx, [ext_divisor]
    jb .next
.subtract:
    sub bx, [ext_divisor]
    sbb dx, [ext_divisor+2]
    inc si
.next:
    loop .bit
    mov ax, si
    mov si, bx
    mov cx, dx
    mov dx, di
    pop di
    pop bx
    ret

; ---------------------------------------------------------------------- data

; 0Fh second bytes 90h-BFh.
ext_0f_table:
    times 16 dw ext_setcc           ; 90h-9Fh
    times 4 dw form_unknown         ; A0h-A3h
    dw ext_double_shift, ext_double_shift ; A4h, A5h shld
    times 6 dw form_unknown         ; A6h-ABh
    dw ext_double_shift, ext_double_shift ; ACh, ADh shrd
    dw form_unknown, ext_imul_rm    ; AEh, AFh
    times 6 dw form_unknown         ; B0h-B5h
    dw ext_movzx8, ext_movzx16      ; B6h, B7h
    dw form_unknown, form_unknown   ; B8h, B9h
    dw ext_bit_test, form_unknown   ; BAh, BBh
    dw ext_bsf, form_unknown        ; BCh, BDh
    dw ext_movsx8, ext_movsx16      ; BEh, BFh

; The largest quotient magnitude: unsigned byte, word, dword, then signed.
ext_limits: dd 0FFh, 0FFFFh, 0FFFFFFFFh, 7Fh, 7FFFh, 7FFFFFFFh

align 2
ext_product: times 4 dw 0
ext_dividend: times 4 dw 0
ext_divisor: dd 0
ext_before: dd 0                    ; a shift's destination before it
ext_negate_quotient: db 0
ext_negate_remainder: db 0
ext_signed: db 0
ext_size: db 0
ext_second: db 0                    ; the 0Fh form's second byte
