; The invalid-opcode handler (INT 6) that carries out, on an 80286, the 80386
; instruction forms of the compiler's code: a small table-driven interpreter
; in 80286 code only (nasm refuses anything later here). An 80286 pushes the
; address of the instruction it lacks; the handler decodes it from there,
; carries it out on its register file and returns past it.
;
; Register file: h_regs holds EAX ECX EDX EBX ESP EBP ESI EDI while forms run;
; between forms the lower halves are the processor's registers, so 16-bit code
; run natively between two emulated instructions sees and keeps them, and only
; the upper halves stay in this memory. ESP's lower half is the program's SP.
;
; Stack: the trap frame sits just below the interrupted SP, where a push of the
; form would write, so the handler reads the frame and runs on a stack of its
; own (h_stack). On the way out it writes a new frame below the program's new
; SP (pushes, calls, pops and leave move it) and returns through it.
; Interrupts stay off while it runs.
;
; Chaining: when the next instruction is again one the 80286 lacks (a 66h,
; 67h, 64h or 65h prefix first, or 0Fh with a second byte other than the
; 80286's 00h-03h, 05h, 06h), it is carried out at once; while the program
; has interrupts enabled, the handler leaves after CHAIN_LIMIT forms and
; after REP_LIMIT elements of a repeated string form (which then resumes).
;
; Outcomes other than a completed form:
; - A form it does not know goes to the INT 6 handler it replaced, as the
;   80286 raised it: registers and frame as at the start of that instruction.
; - An operand the 80386 could not reach in real mode (a 32-bit offset beyond
;   FFFFh, an access running past offset FFFFh, a jump target beyond FFFFh,
;   more than 14 prefixes) goes where the 80386 sends it: INT 0Ch for a stack
;   (SS) access, INT 0Dh otherwise, with the address of the instruction and
;   SP as before it. (DOS has IRQ 5 on INT 0Dh; so has the 80386.)
;
; Flags: every flag the 80386 defines for these forms, as it sets it. AF after
; AND, OR, XOR and TEST is undefined on the 80386; the handler leaves the
; 80286's own result of the lower half there.
;
; Interface for the forms in handler_ext.asm (all routines near, data through
; CS, DS = ES = CS while a form runs; a routine keeps every register it does
; not name as output):
;   h_regs (8 dwords), h_flags, h_ip, h_cs, h_o32, h_a32, h_rep (0, F2h, F3h),
;   h_opcode (the opcode byte: 0Fh for ext_0f).
;   fetch8 -> AL, fetch16 -> AX, fetch32 -> DX:AX.
;   decode_modrm: sets m_reg, m_mod3, m_rm, m_offset (and m_offset_hi, the
;     upper half of a 32-bit offset), m_segment (= ea_segment).
;   rm_read8/16/32 -> AL/AX/DX:AX, rm_write8/16/32 from them; reg_read8/16/32
;     and reg_write8/16/32 on the register numbered BL.
;   set_flags: AX = flag values, CX = mask; flags_szp8/16/32: SF ZF PF of the
;     result in AL/AX/DX:AX. test_cond: AL = condition 0-15 -> AL = 1 or 0.
;   jump_rel: DX:AX = displacement; moves h_ip as a near jump of the form's
;     operand size does. push16/push32 from AX/DX:AX, pop16/pop32 to them.
;   fault_gp, fault_ss, fault_vector (AL = vector): the form raises that
;     interrupt, nothing of it carried out.
;   A form ends with jmp form_done or jmp form_unknown.
;   ext_0f is entered with h_ip after the 0Fh byte; ext_imul_imm (69h, 6Bh),
;   ext_shift (C0h-D3h) and ext_muldiv (F6h/F7h /4-/7) with the ModRM decoded.
CPU 286
BITS 16

FLAG_CF equ 0001h
FLAG_PF equ 0004h
FLAG_AF equ 0010h
FLAG_ZF equ 0040h
FLAG_SF equ 0080h
FLAG_IF equ 0200h
FLAG_DF equ 0400h
FLAG_OF equ 0800h
ARITH_FLAGS equ 08D5h               ; OF SF ZF AF PF CF

CHAIN_LIMIT equ 32                  ; forms per entry while interrupts are enabled
REP_LIMIT equ 256                   ; string elements per entry, likewise
PREFIX_LIMIT equ 14                 ; an 80386 instruction has at most 15 bytes
STACK_BYTES equ 256

; Offsets of the registers in h_regs, and the numbers of the segment
; registers in h_sregs (the 80386's numbering).
R_AX equ 0
R_CX equ 4
R_DX equ 8
R_BX equ 12
R_SP equ 16
R_BP equ 20
R_SI equ 24
R_DI equ 28
S_ES equ 0
S_CS equ 1
S_SS equ 2
S_DS equ 3
S_FS equ 4
S_GS equ 5
NO_SREG equ 0FFh

; Operation numbers of the ALU family, times 2 (the index of its tables).
OP_ADD equ 0
OP_AND equ 8
OP_SUB equ 10
OP_CMP equ 14

section .text

; i286_install: points INT 6 at the handler, keeping the old vector.
i286_install:
    push ax
    push es
    xor ax, ax
    mov es, ax
    pushf
    cli
    mov ax, [es:6*4]
    mov [cs:i286_old_vector], ax
    mov ax, [es:6*4+2]
    mov [cs:i286_old_vector+2], ax
    mov word [es:6*4], i286_int6
    mov [es:6*4+2], cs
    popf
    pop es
    pop ax
    ret

; i286_remove: puts the old INT 6 vector back.
i286_remove:
    push ax
    push es
    xor ax, ax
    mov es, ax
    pushf
    cli
    mov ax, [cs:i286_old_vector]
    mov [es:6*4], ax
    mov ax, [cs:i286_old_vector+2]
    mov [es:6*4+2], ax
    popf
    pop es
    pop ax
    ret

; ---------------------------------------------------------------- entry, exit

i286_int6:
    mov [cs:h_regs+R_AX], ax
    mov [cs:h_regs+R_CX], cx
    mov [cs:h_regs+R_DX], dx
    mov [cs:h_regs+R_BX], bx
    mov [cs:h_regs+R_BP], bp
    mov [cs:h_regs+R_SI], si
    mov [cs:h_regs+R_DI], di
    mov [cs:h_es], es
    mov [cs:h_ss], ss
    mov [cs:h_ds], ds
    mov bp, sp
    mov ax, [bp]                    ; the frame: IP, CS, FLAGS
    mov [cs:h_ip], ax
    mov ax, [bp+2]
    mov [cs:h_cs], ax
    mov ax, [bp+4]
    mov [cs:h_flags], ax
    lea ax, [bp+6]
    mov [cs:h_regs+R_SP], ax
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, h_stack_top
    cld
    mov word [h_budget], CHAIN_LIMIT

; Decodes the prefixes and dispatches on the opcode, one table jump per byte.
next_form:
    mov ax, [h_ip]
    mov [h_start], ax
    mov ax, [h_regs+R_SP]
    mov [h_start_sp], ax
    xor ax, ax
    mov [h_o32], ax                 ; h_o32 and h_a32
    mov word [h_rep], (PREFIX_LIMIT + 1) << 8 ; h_rep, the prefixes left
    mov byte [h_sreg], NO_SREG
next_byte:
    mov es, [h_cs]
    mov bx, [h_ip]
    mov al, [es:bx]
    inc bx
    mov [h_ip], bx
    push ds
    pop es
    mov [h_opcode], al
    mov bl, al
    xor bh, bh
    shl bx, 1
    jmp [one_byte_table+bx]

pfx_a32:
    mov byte [h_a32], 1
    jmp prefix_done
pfx_rep:
    mov [h_rep], al
    jmp prefix_done
pfx_es:
    mov byte [h_sreg], S_ES
    jmp prefix_done
pfx_cs:
    mov byte [h_sreg], S_CS
    jmp prefix_done
pfx_ss:
    mov byte [h_sreg], S_SS
    jmp prefix_done
pfx_ds:
    mov byte [h_sreg], S_DS
    jmp prefix_done
pfx_fs:
    mov byte [h_sreg], S_FS
    jmp prefix_done
pfx_gs:
    mov byte [h_sreg], S_GS
    jmp prefix_done
pfx_o32:                            ; the most frequent, so the shortest
    mov byte [h_o32], 1
prefix_done:                        ; LOCK (F0h) comes here directly
    dec byte [h_prefixes]
    jz .too_long
    jmp next_byte
.too_long:
    jmp fault_gp

; The form is carried out: chain to the next one when the 80286 lacks it too.
form_done:
    test byte [h_flags+1], FLAG_IF >> 8
    jz .look_ahead
    dec word [h_budget]
    jz leave_handler
.look_ahead:
    mov es, [h_cs]
    mov bx, [h_ip]
    mov al, [es:bx]
    mov ah, [es:bx+1]
    push ds
    pop es
    mov bl, al
    and bl, 0FCh
    cmp bl, 64h                     ; 64h-67h: FS, GS, operand and address size
    je .chain
    cmp al, 0Fh
    jne leave_handler
    cmp ah, 04h
    je .chain
    cmp ah, 06h
    jbe leave_handler
.chain:
    jmp next_form

; The lower halves back into the processor and SS:SP = h_ss:BX (the frame);
; DS last, as the values come through it.
%macro RESTORE_REGISTERS 0
    mov ss, [h_ss]
    mov sp, bx
    mov ax, [h_regs+R_AX]
    mov cx, [h_regs+R_CX]
    mov dx, [h_regs+R_DX]
    mov bp, [h_regs+R_BP]
    mov si, [h_regs+R_SI]
    mov di, [h_regs+R_DI]
    mov es, [h_es]
    mov bx, [h_regs+R_BX]
    mov ds, [h_ds]
%endmacro

; Returns to the program at h_cs:h_ip through a frame below its SP.
leave_handler:
    mov bx, [h_regs+R_SP]
    sub bx, 6
    mov es, [h_ss]
    mov ax, [h_ip]
    mov [es:bx], ax
    mov ax, [h_cs]
    mov [es:bx+2], ax
    mov ax, [h_flags]
    mov [es:bx+4], ax
    RESTORE_REGISTERS
    iret

; The form goes to the INT 6 handler this one replaced.
form_unknown:
    mov ax, [i286_old_vector]
    mov dx, [i286_old_vector+2]
    jmp give_to_vector

fault_ss:
    mov al, 0Ch
    jmp fault_vector
fault_gp:
    mov al, 0Dh
; The form raises interrupt AL: its vector gets a frame with the address of
; the form, as the 80386 gives it.
fault_vector:
    xor ah, ah
    shl ax, 2
    mov bx, ax
    push ds
    xor ax, ax
    mov ds, ax
    mov ax, [bx]
    mov dx, [bx+2]
    pop ds
; Enters the handler at DX:AX with a frame as at the start of the current
; form (SP as it was then too).
give_to_vector:
    mov [h_target], ax
    mov [h_target+2], dx
    mov bx, [h_start_sp]
    mov [h_regs+R_SP], bx
    sub bx, 6
    mov es, [h_ss]
    mov ax, [h_start]
    mov [es:bx], ax
    mov ax, [h_cs]
    mov [es:bx+2], ax
    mov ax, [h_flags]
    mov [es:bx+4], ax
    RESTORE_REGISTERS
    jmp far [cs:h_target]

; ------------------------------------------------------------------- fetching

; fetch8 -> AL, fetch16 -> AX, fetch32 -> DX:AX: the next bytes of the form.
fetch8:
    push si
    push ds
    mov si, [h_ip]
    mov ds, [h_cs]
    lodsb
    pop ds
    mov [h_ip], si
    pop si
    ret
fetch16:
    push si
    push ds
    mov si, [h_ip]
    mov ds, [h_cs]
    lodsw
    pop ds
    mov [h_ip], si
    pop si
    ret
fetch32:
    push si
    push ds
    mov si, [h_ip]
    mov ds, [h_cs]
    lodsw
    mov dx, [si]
    pop ds
    add si, 2
    mov [h_ip], si
    pop si
    ret

; An immediate of the form's operand size -> DX:AX (DX = 0 for 16 bits).
fetch_imm_v:
    cmp byte [h_o32], 0
    je .w16
    jmp fetch32
.w16:
    call fetch16
    xor dx, dx
    ret

; An 8-bit immediate sign-extended -> DX:AX.
fetch_simm8:
    call fetch8
    cbw
    cwd
    ret

; ----------------------------------------------------------- ModRM and address

; decode_modrm: fetches ModRM, SIB and displacement and sets m_reg, m_mod3,
; m_rm, m_offset, m_offset_hi, m_sreg and m_segment. The bytes come through
; ES:SI (the form's code), h_ip follows at the end.
decode_modrm:
    pusha
    push es
    mov es, [h_cs]
    mov si, [h_ip]
    es lodsb
    mov ah, al
    and al, 7
    mov [m_rm], al
    mov bl, ah
    shr bl, 3
    and bl, 7
    mov [m_reg], bl
    cmp ah, 0C0h
    jb .memory
    mov byte [m_mod3], 1
    jmp .end
.memory:
    mov byte [m_mod3], 0
    mov cl, S_DS                    ; the default segment
    xor bp, bp                      ; DI:BP = the offset
    xor di, di
    cmp byte [h_a32], 0
    jne .a32
    mov bl, ah
    and bl, 0C7h
    cmp bl, 06h                     ; mod 00, r/m 110: disp16 alone
    je .disp16
    mov bl, al
    xor bh, bh
    mov cl, [ea16_sreg+bx]
    shl bx, 1
    mov di, [ea16_first+bx]
    mov bp, [di]
    mov di, [ea16_second+bx]
    add bp, [di]
    xor di, di
    cmp ah, 40h
    jb .segment
    cmp ah, 80h
    jae .disp16
    es lodsb
    cbw
    add bp, ax
    jmp .segment
.disp16:
    es lodsw
    add bp, ax
    jmp .segment

.a32:
    cmp al, 4
    je .sib
    cmp al, 5
    jne .base_rm
    cmp ah, 40h
    jb .disp32                      ; mod 00, r/m 101: disp32 alone
.base_rm:
    call .add_base
    jmp .displacement
.sib:
    es lodsb
    mov ch, al
    shr al, 3
    and al, 7
    cmp al, 4                       ; no index
    je .sib_base
    mov bl, al
    xor bh, bh
    shl bx, 2
    mov dx, [h_regs+bx]             ; BX:DX = the index
    mov bx, [h_regs+bx+2]
    mov al, ch
    shr al, 6
    jz .scaled
.scale:
    shl dx, 1
    rcl bx, 1
    dec al
    jnz .scale
.scaled:
    add bp, dx
    adc di, bx
.sib_base:
    mov al, ch
    and al, 7
    cmp al, 5
    jne .sib_reg
    cmp ah, 40h
    jb .disp32                      ; mod 00, base 101: disp32, no base
.sib_reg:
    call .add_base
.displacement:
    cmp ah, 40h
    jb .segment
    cmp ah, 80h
    jae .disp32
    es lodsb
    cbw
    cwd
    add bp, ax
    adc di, dx
    jmp .segment
.disp32:
    es lodsw
    add bp, ax
    es lodsw
    adc di, ax
.segment:
    mov [m_offset], bp
    mov [m_offset_hi], di
    mov al, [h_sreg]
    cmp al, NO_SREG
    jne .override
    mov al, cl
.override:
    call set_operand_segment
.end:
    mov [h_ip], si
    pop es
    popa
    ret

; AL = a base register: DI:BP += it; ESP and EBP make SS the default.
.add_base:
    mov bl, al
    xor bh, bh
    shl bx, 2
    add bp, [h_regs+bx]
    adc di, [h_regs+bx+2]
    cmp al, 4
    jb .base_done
    cmp al, 5
    ja .base_done
    mov cl, S_SS
.base_done:
    ret

; AL = a segment register's number -> m_sreg, m_segment.
set_operand_segment:
    push bx
    mov [m_sreg], al
    mov bl, al
    xor bh, bh
    shl bx, 1
    mov bx, [h_sregs+bx]
    mov [m_segment], bx
    pop bx
    ret

; ------------------------------------------------------------------ operands

; BX = the access size less one -> ES:BX = the memory operand, or the form
; faults when the 80386 could not reach it. The caller puts ES back.
mem_locate:
    cmp word [m_offset_hi], 0
    jne .fault
    add bx, [m_offset]
    jc .fault
    mov bx, [m_offset]
    mov es, [m_segment]
    ret
.fault:
    cmp byte [m_sreg], S_SS
    je .stack
    jmp fault_gp
.stack:
    jmp fault_ss

; Register BL -> in BX the offset of its byte in h_regs (8-bit registers:
; AL CL DL BL AH CH DH BH).
reg8_offset:
    push ax
    mov al, bl
    and bx, 3
    shl bx, 2
    test al, 4
    jz .low
    inc bx
.low:
    add bx, h_regs
    pop ax
    ret

reg_read8:
    push bx
    call reg8_offset
    mov al, [bx]
    pop bx
    ret
reg_write8:
    push bx
    call reg8_offset
    mov [bx], al
    pop bx
    ret
reg_read16:
    push bx
    and bx, 7
    shl bx, 2
    mov ax, [h_regs+bx]
    pop bx
    ret
reg_write16:
    push bx
    and bx, 7
    shl bx, 2
    mov [h_regs+bx], ax
    pop bx
    ret
reg_read32:
    push bx
    and bx, 7
    shl bx, 2
    mov ax, [h_regs+bx]
    mov dx, [h_regs+bx+2]
    pop bx
    ret
reg_write32:
    push bx
    and bx, 7
    shl bx, 2
    mov [h_regs+bx], ax
    mov [h_regs+bx+2], dx
    pop bx
    ret

rm_read8:
    push bx
    cmp byte [m_mod3], 0
    je .memory
    mov bl, [m_rm]
    call reg_read8
    pop bx
    ret
.memory:
    push es
    xor bx, bx
    call mem_locate
    mov al, [es:bx]
    pop es
    pop bx
    ret
rm_write8:
    push bx
    cmp byte [m_mod3], 0
    je .memory
    mov bl, [m_rm]
    call reg_write8
    pop bx
    ret
.memory:
    push es
    xor bx, bx
    call mem_locate
    mov [es:bx], al
    pop es
    pop bx
    ret
rm_read16:
    push bx
    cmp byte [m_mod3], 0
    je .memory
    mov bl, [m_rm]
    call reg_read16
    pop bx
    ret
.memory:
    push es
    mov bx, 1
    call mem_locate
    mov ax, [es:bx]
    pop es
    pop bx
    ret
rm_write16:
    push bx
    cmp byte [m_mod3], 0
    je .memory
    mov bl, [m_rm]
    call reg_write16
    pop bx
    ret
.memory:
    push es
    mov bx, 1
    call mem_locate
    mov [es:bx], ax
    pop es
    pop bx
    ret
rm_read32:
    push bx
    cmp byte [m_mod3], 0
    je .memory
    mov bl, [m_rm]
    call reg_read32
    pop bx
    ret
.memory:
    push es
    mov bx, 3
    call mem_locate
    mov ax, [es:bx]
    mov dx, [es:bx+2]
    pop es
    pop bx
    ret
rm_write32:
    push bx
    cmp byte [m_mod3], 0
    je .memory
    mov bl, [m_rm]
    call reg_write32
    pop bx
    ret
.memory:
    push es
    mov bx, 3
    call mem_locate
    mov [es:bx], ax
    mov [es:bx+2], dx
    pop es
    pop bx
    ret

; The same of the form's operand size (16 bits: AX, DX = 0 on reading).
rm_read_v:
    cmp byte [h_o32], 0
    je .w16
    jmp rm_read32
.w16:
    xor dx, dx
    jmp rm_read16
rm_write_v:
    cmp byte [h_o32], 0
    je .w16
    jmp rm_write32
.w16:
    jmp rm_write16
reg_read_v:
    cmp byte [h_o32], 0
    je .w16
    jmp reg_read32
.w16:
    xor dx, dx
    jmp reg_read16
reg_write_v:
    cmp byte [h_o32], 0
    je .w16
    jmp reg_write32
.w16:
    jmp reg_write16

; --------------------------------------------------------------------- stack
; The program's stack is SS:SP (16-bit in real mode); ESP's upper half stays.
; An access running past offset FFFFh raises INT 0Ch, SP unmoved.

push16:
    push bx
    push es
    mov bx, [h_regs+R_SP]
    sub bx, 2
    cmp bx, 0FFFEh
    ja .fault
    mov es, [h_ss]
    mov [es:bx], ax
    mov [h_regs+R_SP], bx
    pop es
    pop bx
    ret
.fault:
    jmp fault_ss
push32:
    push bx
    push es
    mov bx, [h_regs+R_SP]
    sub bx, 4
    cmp bx, 0FFFCh
    ja .fault
    mov es, [h_ss]
    mov [es:bx], ax
    mov [es:bx+2], dx
    mov [h_regs+R_SP], bx
    pop es
    pop bx
    ret
.fault:
    jmp fault_ss
push_v:
    cmp byte [h_o32], 0
    je .w16
    jmp push32
.w16:
    jmp push16

; stack_read16/32: BX = an offset in SS -> AX / DX:AX, moving nothing.
stack_read16:
    cmp bx, 0FFFEh
    ja .fault
    push es
    mov es, [h_ss]
    mov ax, [es:bx]
    pop es
    ret
.fault:
    jmp fault_ss
stack_read32:
    cmp bx, 0FFFCh
    ja .fault
    push es
    mov es, [h_ss]
    mov ax, [es:bx]
    mov dx, [es:bx+2]
    pop es
    ret
.fault:
    jmp fault_ss

pop16:
    push bx
    mov bx, [h_regs+R_SP]
    call stack_read16
    add word [h_regs+R_SP], 2
    pop bx
    ret
pop32:
    push bx
    mov bx, [h_regs+R_SP]
    call stack_read32
    add word [h_regs+R_SP], 4
    pop bx
    ret
pop_v:
    cmp byte [h_o32], 0
    je .w16
    jmp pop32
.w16:
    xor dx, dx
    jmp pop16

; --------------------------------------------------------------------- flags

; set_flags: AX = new values of the flag bits in CX; merges them into h_flags.
set_flags:
    push ax
    and ax, cx
    not cx
    and [h_flags], cx
    not cx
    or [h_flags], ax
    pop ax
    ret

; The arithmetic flags of a native operation (the processor's FLAGS) into
; h_flags. Keeps every register.
take_flags:
    push ax
    pushf
    pop ax
    and ax, ARITH_FLAGS
    and word [h_flags], ~ARITH_FLAGS
    or [h_flags], ax
    pop ax
    ret

; flags_szp8/16/32: SF, ZF and PF of the result in AL / AX / DX:AX (PF, as
; always, from its lowest byte).
flags_szp8:
    push ax
    push cx
    test al, al
    jmp flags_szp_native
flags_szp16:
    push ax
    push cx
    test ax, ax
flags_szp_native:
    pushf
    pop ax
    jmp flags_szp_merge
flags_szp32:
    push ax
    push cx
    push bx
    mov cx, ax
    or cx, dx
    pushf
    pop cx
    and cx, FLAG_ZF                 ; of the whole
    test dx, dx
    pushf
    pop bx
    and bx, FLAG_SF                 ; of the upper half
    or cx, bx
    test al, al
    pushf
    pop bx
    and bx, FLAG_PF
    or cx, bx
    mov ax, cx
    pop bx
flags_szp_merge:
    mov cx, FLAG_SF | FLAG_ZF | FLAG_PF
    call set_flags
    pop cx
    pop ax
    ret

; test_cond: AL = condition (the low four bits of Jcc) -> AL = 1 when it holds.
test_cond:
    push bx
    mov bl, al
    and bx, 0Fh
    shl bx, 1
    mov ax, [h_flags]
    and ax, ARITH_FLAGS
    push ax
    popf                            ; arithmetic flags only: IF, TF, DF stay clear
    jmp [.table+bx]
.table:
    dw .o, .no, .b, .nb, .z, .nz, .be, .a, .s, .ns, .p, .np, .l, .ge, .le, .g
%macro COND 2
%1: j%2 .true
    jmp .false
%endmacro
    COND .o, o
    COND .no, no
    COND .b, b
    COND .nb, nb
    COND .z, z
    COND .nz, nz
    COND .be, be
    COND .a, a
    COND .s, s
    COND .ns, ns
    COND .p, p
    COND .np, np
    COND .l, l
    COND .ge, ge
    COND .le, le
    COND .g, g
.true:
    mov al, 1
    pop bx
    ret
.false:
    xor al, al
    pop bx
    ret

; ------------------------------------------------------------------------ ALU
; alu8: AL op= AH; alu16: AX op= SI; alu32: DX:AX op= CX:SI. BP = the
; operation (OP_ADD .. OP_CMP, the reg field of 80h-83h times 2). The result
; replaces the destination (CMP too: the caller leaves it unwritten) and the
; arithmetic flags go to h_flags as the 80386 sets them. A 32-bit operation
; runs as two 16-bit halves: CF, OF and SF from the upper, AF and PF from the
; lower, ZF from both.

; Carry from the program's flags, for ADC and SBB.
%macro CARRY_IN 0
    push ax
    mov al, [h_flags]
    shr al, 1
    pop ax
%endmacro

alu8:
    CARRY_IN
    jmp [alu8_table+bp]
alu8_table: dw .add, .or, .adc, .sbb, .and, .sub, .xor, .sub
.add: add al, ah
    jmp take_flags
.or: or al, ah
    jmp take_flags
.adc: adc al, ah
    jmp take_flags
.sbb: sbb al, ah
    jmp take_flags
.and: and al, ah
    jmp take_flags
.sub: sub al, ah
    jmp take_flags
.xor: xor al, ah
    jmp take_flags

alu16:
    CARRY_IN
    jmp [alu16_table+bp]
alu16_table: dw .add, .or, .adc, .sbb, .and, .sub, .xor, .sub
.add: add ax, si
    jmp take_flags
.or: or ax, si
    jmp take_flags
.adc: adc ax, si
    jmp take_flags
.sbb: sbb ax, si
    jmp take_flags
.and: and ax, si
    jmp take_flags
.sub: sub ax, si
    jmp take_flags
.xor: xor ax, si
    jmp take_flags

alu32:
    CARRY_IN
    jmp [alu32_table+bp]
alu32_table: dw .add, .or, .adc, .sbb, .and, .sub, .xor, .sub
%macro HALVES 2                     ; lower op, upper op
    %1 ax, si
    pushf
    pop word [alu_low_flags]
    %2 dx, cx
    jmp alu32_flags
%endmacro
.add:
    HALVES add, adc
.or:
    HALVES or, or
.adc:
    HALVES adc, adc
.sbb:
    HALVES sbb, sbb
.and:
    HALVES and, and
.sub:
    HALVES sub, sbb
.xor:
    HALVES xor, xor
alu32_flags:
    push bx
    pushf
    pop bx
    and bx, FLAG_OF | FLAG_SF | FLAG_ZF | FLAG_CF
    push ax
    mov ax, [alu_low_flags]
    or ax, ~FLAG_ZF
    and bx, ax                      ; ZF only when the lower half is zero too
    mov ax, [alu_low_flags]
    and ax, FLAG_AF | FLAG_PF
    or bx, ax
    and word [h_flags], ~ARITH_FLAGS
    or [h_flags], bx
    pop ax
    pop bx
    ret

; The form's operand size: alu16 or alu32.
alu_v:
    cmp byte [h_o32], 0
    je alu16
    jmp alu32

; The opcode's ALU operation (bits 3-5) -> BP.
alu_op_of_opcode:
    mov bl, [h_opcode]
    and bx, 38h
    shr bx, 2
    mov bp, bx
    ret

; ---------------------------------------------------------------- ALU forms

f_alu_eb_gb:                        ; op r/m8, r8
    call alu_op_of_opcode
    call decode_modrm
    mov bl, [m_reg]
    call reg_read8
    mov ah, al
    call rm_read8
    call alu8
    cmp bp, OP_CMP
    je .done
    call rm_write8
.done:
    jmp form_done

f_alu_ev_gv:                        ; op r/m, r
    call alu_op_of_opcode
    call decode_modrm
    mov bl, [m_reg]
    call reg_read_v
    mov cx, dx
    mov si, ax
    call rm_read_v
    call alu_v
    cmp bp, OP_CMP
    je .done
    call rm_write_v
.done:
    jmp form_done

f_alu_gb_eb:                        ; op r8, r/m8
    call alu_op_of_opcode
    call decode_modrm
    call rm_read8
    mov ah, al
    mov bl, [m_reg]
    call reg_read8
    call alu8
    cmp bp, OP_CMP
    je .done
    call reg_write8
.done:
    jmp form_done

f_alu_gv_ev:                        ; op r, r/m
    call alu_op_of_opcode
    call decode_modrm
    call rm_read_v
    mov cx, dx
    mov si, ax
    mov bl, [m_reg]
    call reg_read_v
    call alu_v
    cmp bp, OP_CMP
    je .done
    call reg_write_v
.done:
    jmp form_done

f_alu_al_ib:                        ; op al, imm8
    call alu_op_of_opcode
    call fetch8
    mov ah, al
    mov al, [h_regs+R_AX]
    call alu8
    cmp bp, OP_CMP
    je .done
    mov [h_regs+R_AX], al
.done:
    jmp form_done

f_alu_ax_iv:                        ; op eax, imm
    call alu_op_of_opcode
    call fetch_imm_v
    mov cx, dx
    mov si, ax
    xor bl, bl
    call reg_read_v
    call alu_v
    cmp bp, OP_CMP
    je .done
    call reg_write_v
.done:
    jmp form_done

f_group1_eb:                        ; 80h, 82h: op r/m8, imm8
    call decode_modrm
    call group1_op
    call fetch8
    mov ah, al
    call rm_read8
    call alu8
    cmp bp, OP_CMP
    je .done
    call rm_write8
.done:
    jmp form_done

f_group1_ev_iv:                     ; 81h: op r/m, imm
    call decode_modrm
    call group1_op
    call fetch_imm_v
    jmp group1_ev
f_group1_ev_ib:                     ; 83h: op r/m, sign-extended imm8
    call decode_modrm
    call group1_op
    call fetch_simm8
group1_ev:
    mov cx, dx
    mov si, ax
    call rm_read_v
    call alu_v
    cmp bp, OP_CMP
    je .done
    call rm_write_v
.done:
    jmp form_done

group1_op:                          ; the reg field's operation -> BP
    mov bl, [m_reg]
    xor bh, bh
    shl bx, 1
    mov bp, bx
    ret

; inc/dec keep CF. BP = OP_ADD or OP_SUB; the operand in AL / AX / DX:AX.
inc_dec8:
    push word [h_flags]
    mov ah, 1
    call alu8
    jmp keep_carry
inc_dec_v:
    push word [h_flags]
    xor cx, cx
    mov si, 1
    call alu_v
keep_carry:
    pop word [h_kept_flags]
    push bx
    mov bx, [h_kept_flags]
    and bx, FLAG_CF
    and word [h_flags], ~FLAG_CF
    or [h_flags], bx
    pop bx
    ret

f_inc_dec_r:                        ; 40h-4Fh
    mov bl, [h_opcode]
    mov bp, OP_ADD
    test bl, 8
    jz .inc
    mov bp, OP_SUB
.inc:
    call reg_read_v
    call inc_dec_v
    call reg_write_v
    jmp form_done

f_test_eb_gb:                       ; 84h
    call decode_modrm
    mov bl, [m_reg]
    call reg_read8
    mov ah, al
    call rm_read8
    mov bp, OP_AND
    call alu8
    jmp form_done
f_test_ev_gv:                       ; 85h
    call decode_modrm
    mov bl, [m_reg]
    call reg_read_v
    mov cx, dx
    mov si, ax
    call rm_read_v
    mov bp, OP_AND
    call alu_v
    jmp form_done
f_test_al_ib:                       ; A8h
    call fetch8
    mov ah, al
    mov al, [h_regs+R_AX]
    mov bp, OP_AND
    call alu8
    jmp form_done
f_test_ax_iv:                       ; A9h
    call fetch_imm_v
    mov cx, dx
    mov si, ax
    xor bl, bl
    call reg_read_v
    mov bp, OP_AND
    call alu_v
    jmp form_done

; F6h: test, not, neg of r/m8; /4-/7 (multiply, divide) in handler_ext.asm.
f_group3_eb:
    call decode_modrm
    mov bl, [m_reg]
    cmp bl, 4
    jae .muldiv
    cmp bl, 2
    je .not
    ja .neg
    call fetch8                     ; /0, /1: test r/m8, imm8
    mov ah, al
    call rm_read8
    mov bp, OP_AND
    call alu8
    jmp form_done
.not:
    call rm_read8
    not al
    call rm_write8
    jmp form_done
.neg:
    call rm_read8
    mov ah, al
    xor al, al
    mov bp, OP_SUB
    call alu8
    call rm_write8
    jmp form_done
.muldiv:
    jmp ext_muldiv

; F7h: the same for r/m16 and r/m32.
f_group3_ev:
    call decode_modrm
    mov bl, [m_reg]
    cmp bl, 4
    jae .muldiv
    cmp bl, 2
    je .not
    ja .neg
    call fetch_imm_v
    mov cx, dx
    mov si, ax
    call rm_read_v
    mov bp, OP_AND
    call alu_v
    jmp form_done
.not:
    call rm_read_v
    not ax
    not dx
    call rm_write_v
    jmp form_done
.neg:
    call rm_read_v
    mov cx, dx
    mov si, ax
    xor ax, ax
    xor dx, dx
    mov bp, OP_SUB
    call alu_v
    call rm_write_v
    jmp form_done
.muldiv:
    jmp ext_muldiv

; FEh: inc, dec of r/m8.
f_group4:
    call decode_modrm
    mov bl, [m_reg]
    cmp bl, 1
    ja .unknown
    mov bp, OP_ADD
    jb .inc
    mov bp, OP_SUB
.inc:
    call rm_read8
    call inc_dec8
    call rm_write8
    jmp form_done
.unknown:
    jmp form_unknown

; FFh: inc, dec, near call, near jmp, push of r/m.
f_group5:
    call decode_modrm
    mov bl, [m_reg]
    xor bh, bh
    shl bx, 1
    jmp [.table+bx]
.table: dw .inc, .dec, .call, form_unknown, .jmp, form_unknown, .push, form_unknown
.inc:
    mov bp, OP_ADD
    jmp .inc_dec
.dec:
    mov bp, OP_SUB
.inc_dec:
    call rm_read_v
    call inc_dec_v
    call rm_write_v
    jmp form_done
.call:
    call rm_read_v
    call near_target
    push ax
    mov ax, [h_ip]
    xor dx, dx
    call push_v
    pop word [h_ip]
    jmp form_done
.jmp:
    call rm_read_v
    call near_target
    mov [h_ip], ax
    jmp form_done
.push:
    call rm_read_v
    call push_v
    jmp form_done

; DX:AX = an absolute near target; faults unless the 80386 reaches it.
near_target:
    test dx, dx
    jnz .fault
    ret
.fault:
    jmp fault_gp

; ------------------------------------------------------------------ moves

f_mov_eb_gb:                        ; 88h
    call decode_modrm
    mov bl, [m_reg]
    call reg_read8
    call rm_write8
    jmp form_done
f_mov_ev_gv:                        ; 89h
    call decode_modrm
    mov bl, [m_reg]
    call reg_read_v
    call rm_write_v
    jmp form_done
f_mov_gb_eb:                        ; 8Ah
    call decode_modrm
    call rm_read8
    mov bl, [m_reg]
    call reg_write8
    jmp form_done
f_mov_gv_ev:                        ; 8Bh
    call decode_modrm
    call rm_read_v
    mov bl, [m_reg]
    call reg_write_v
    jmp form_done

f_mov_ew_sw:                        ; 8Ch: a segment register to r/m
    call decode_modrm
    mov bl, [m_reg]
    cmp bl, 5
    ja .unknown
    xor bh, bh
    shl bx, 1
    mov ax, [h_sregs+bx]
    xor dx, dx
    cmp byte [m_mod3], 0
    je .memory
    call rm_write_v                 ; a 32-bit register gets it zero-extended
    jmp form_done
.memory:
    call rm_write16
    jmp form_done
.unknown:
    jmp form_unknown

f_mov_sw_ew:                        ; 8Eh: r/m to ES, SS, DS, FS, GS
    call decode_modrm
    mov bl, [m_reg]
    cmp bl, 5
    ja .unknown
    cmp bl, S_CS
    je .unknown
    call rm_read16
    xor bh, bh
    shl bx, 1
    mov [h_sregs+bx], ax
    jmp form_done
.unknown:
    jmp form_unknown

f_lea:                              ; 8Dh
    call decode_modrm
    cmp byte [m_mod3], 0
    jne .unknown                    ; the 80386 raises INT 6 as well
    mov ax, [m_offset]
    mov dx, [m_offset_hi]
    mov bl, [m_reg]
    call reg_write_v
    jmp form_done
.unknown:
    jmp form_unknown

f_pop_ev:                           ; 8Fh /0; the address counts the popped SP
    call pop_v
    call decode_modrm
    cmp byte [m_reg], 0
    jne .unknown
    call rm_write_v
    jmp form_done
.unknown:
    jmp form_unknown

f_xchg_eb_gb:                       ; 86h
    call decode_modrm
    call rm_read8
    mov ah, al
    mov bl, [m_reg]
    call reg_read8
    call rm_write8
    mov al, ah
    call reg_write8
    jmp form_done
f_xchg_ev_gv:                       ; 87h
    call decode_modrm
    call rm_read_v
    mov cx, dx
    mov si, ax
    mov bl, [m_reg]
    call reg_read_v
    call rm_write_v
    mov ax, si
    mov dx, cx
    call reg_write_v
    jmp form_done
f_xchg_ax_r:                        ; 90h-97h
    mov bl, [h_opcode]
    call reg_read_v
    mov cx, dx
    mov si, ax
    push bx
    xor bl, bl
    call reg_read_v
    pop bx
    call reg_write_v
    mov ax, si
    mov dx, cx
    xor bl, bl
    call reg_write_v
    jmp form_done

f_cbw:                              ; 98h: cwde (cbw without o32)
    mov ax, [h_regs+R_AX]
    cmp byte [h_o32], 0
    je .cbw
    cwd
    mov [h_regs+R_AX+2], dx
    jmp form_done
.cbw:
    cbw
    mov [h_regs+R_AX], ax
    jmp form_done
f_cwd:                              ; 99h: cdq (cwd without o32)
    mov ax, [h_regs+R_AX]
    cmp byte [h_o32], 0
    je .cwd
    mov ax, [h_regs+R_AX+2]
    cwd
    mov [h_regs+R_DX], dx
    mov [h_regs+R_DX+2], dx
    jmp form_done
.cwd:
    cwd
    mov [h_regs+R_DX], dx
    jmp form_done

; A0h-A3h: moffs, an offset of the address size in the form.
moffs_operand:
    mov byte [m_mod3], 0
    cmp byte [h_a32], 0
    jne .a32
    call fetch16
    xor dx, dx
    jmp .set
.a32:
    call fetch32
.set:
    mov [m_offset], ax
    mov [m_offset_hi], dx
    mov al, [h_sreg]
    cmp al, NO_SREG
    jne .override
    mov al, S_DS
.override:
    jmp set_operand_segment
f_mov_al_moffs:
    call moffs_operand
    call rm_read8
    mov [h_regs+R_AX], al
    jmp form_done
f_mov_ax_moffs:
    call moffs_operand
    call rm_read_v
    xor bl, bl
    call reg_write_v
    jmp form_done
f_mov_moffs_al:
    call moffs_operand
    mov al, [h_regs+R_AX]
    call rm_write8
    jmp form_done
f_mov_moffs_ax:
    call moffs_operand
    xor bl, bl
    call reg_read_v
    call rm_write_v
    jmp form_done

f_mov_r8_ib:                        ; B0h-B7h
    call fetch8
    mov bl, [h_opcode]
    call reg_write8
    jmp form_done
f_mov_r_iv:                         ; B8h-BFh
    call fetch_imm_v
    mov bl, [h_opcode]
    call reg_write_v
    jmp form_done

f_mov_eb_ib:                        ; C6h /0
    call decode_modrm
    cmp byte [m_reg], 0
    jne .unknown
    call fetch8
    call rm_write8
    jmp form_done
.unknown:
    jmp form_unknown
f_mov_ev_iv:                        ; C7h /0
    call decode_modrm
    cmp byte [m_reg], 0
    jne .unknown
    call fetch_imm_v
    call rm_write_v
    jmp form_done
.unknown:
    jmp form_unknown

; ---------------------------------------------------------------- stack forms

f_push_r:                           ; 50h-57h; push esp pushes the value before
    mov bl, [h_opcode]
    call reg_read_v
    call push_v
    jmp form_done
f_pop_r:                            ; 58h-5Fh; pop esp keeps the popped value
    call pop_v
    mov bl, [h_opcode]
    call reg_write_v
    jmp form_done
f_push_iv:                          ; 68h
    call fetch_imm_v
    call push_v
    jmp form_done
f_push_ib:                          ; 6Ah
    call fetch_simm8
    call push_v
    jmp form_done
f_pushf:                            ; 9Ch: the upper half of EFLAGS is 0 here
    mov ax, [h_flags]
    xor dx, dx
    call push_v
    jmp form_done

f_ret_iw:                           ; C2h
    call fetch16
    mov cx, ax
    jmp near_return
f_ret:                              ; C3h
    xor cx, cx
; Pops the return address of the form's operand size, then CX more bytes.
near_return:
    mov bx, [h_regs+R_SP]
    cmp byte [h_o32], 0
    je .w16
    call stack_read32
    call near_target
    add bx, 4
    jmp .moved
.w16:
    call stack_read16
    add bx, 2
.moved:
    add bx, cx
    mov [h_regs+R_SP], bx
    mov [h_ip], ax
    jmp form_done

f_leave:                            ; C9h: SP = BP, then pop (E)BP
    mov bx, [h_regs+R_BP]
    cmp byte [h_o32], 0
    je .w16
    call stack_read32
    add bx, 4
    mov [h_regs+R_BP+2], dx
    jmp .moved
.w16:
    call stack_read16
    add bx, 2
.moved:
    mov [h_regs+R_BP], ax
    mov [h_regs+R_SP], bx
    jmp form_done

; ------------------------------------------------------------------- jumps

; jump_rel: DX:AX = a displacement; h_ip moves by it. With o32 the target is
; a 32-bit EIP that faults beyond FFFFh; without, it wraps to 16 bits.
jump_rel:
    push ax
    push dx
    add ax, [h_ip]
    adc dx, 0
    cmp byte [h_o32], 0
    je .set
    test dx, dx
    jnz .fault
.set:
    mov [h_ip], ax
    pop dx
    pop ax
    ret
.fault:
    jmp fault_gp

f_call_rel:                         ; E8h
    call fetch_imm_v
    cmp byte [h_o32], 0
    jne .rel32
    cwd
.rel32:
    mov cx, [h_ip]                  ; the return address
    call jump_rel
    mov ax, cx
    xor dx, dx
    call push_v
    jmp form_done
f_jmp_rel:                          ; E9h
    call fetch_imm_v
    cmp byte [h_o32], 0
    jne .rel32
    cwd
.rel32:
    call jump_rel
    jmp form_done
f_jmp_short:                        ; EBh
    call fetch_simm8
    call jump_rel
    jmp form_done
f_jcc_short:                        ; 70h-7Fh
    call fetch_simm8
    push ax
    mov al, [h_opcode]
    call test_cond
    test al, al
    pop ax
    jz .not_taken
    call jump_rel
.not_taken:
    jmp form_done

; E0h-E3h: loopne, loope, loop, jcxz; the count is ECX with a32, else CX.
f_loop:
    call fetch_simm8
    mov si, ax                      ; the displacement, sign-extended
    mov di, dx
    call string_count
    mov bl, [h_opcode]
    cmp bl, 0E3h
    je .jcxz
    sub ax, 1                       ; the count goes down; no flag changes
    sbb dx, 0
    mov [h_regs+R_CX], ax
    cmp byte [h_a32], 0
    je .count16
    mov [h_regs+R_CX+2], dx
    jmp .counted
.count16:
    xor dx, dx
.counted:
    or ax, dx
    jz .not_taken
    cmp bl, 0E2h
    je .taken
    test byte [h_flags], FLAG_ZF
    jz .zf_clear
    cmp bl, 0E1h                    ; loope
    je .taken
    jmp .not_taken
.zf_clear:
    cmp bl, 0E0h                    ; loopne
    je .taken
    jmp .not_taken
.jcxz:
    or ax, dx
    jnz .not_taken
.taken:
    mov ax, si
    mov dx, di
    call jump_rel
.not_taken:
    jmp form_done

; ------------------------------------------------------------------ strings
; movs, stos, lods with byte, word or dword elements; SI, DI, CX with 16-bit
; addressing, ESI, EDI, ECX with 32-bit. The source segment takes an
; override; the destination is ES. With a REP prefix an element that faults
; leaves the count and pointers as they are after the elements before it.

; The element size of the form -> CX (1, 2 or 4) and the step (negative
; with DF) in the string state; the pointers go to s_si, s_di as 32 bits.
string_setup:
    mov cx, 1
    test byte [h_opcode], 1
    jz .sized
    inc cx
    cmp byte [h_o32], 0
    je .sized
    mov cx, 4
.sized:
    mov [s_size], cx
    test byte [h_flags+1], FLAG_DF >> 8
    jz .up
    neg cx
.up:
    mov [s_step], cx
    mov al, [h_sreg]
    cmp al, NO_SREG
    jne .override
    mov al, S_DS
.override:
    mov [s_sreg], al
    ret

; BX = R_SI or R_DI -> m_* describing the element at it in the string's
; segment for SI, ES for DI.
string_operand:
    mov byte [m_mod3], 0
    mov ax, [h_regs+bx]
    mov [m_offset], ax
    xor ax, ax
    cmp byte [h_a32], 0
    je .a16
    mov ax, [h_regs+bx+2]
.a16:
    mov [m_offset_hi], ax
    mov al, S_ES
    cmp bx, R_DI
    je .seg
    mov al, [s_sreg]
.seg:
    jmp set_operand_segment

; Moves the pointer at BX (R_SI or R_DI) by the step, 16 or 32 bits.
string_advance:
    mov ax, [s_step]
    cwd
    cmp byte [h_a32], 0
    jne .a32
    add [h_regs+bx], ax
    ret
.a32:
    add [h_regs+bx], ax
    adc [h_regs+bx+2], dx
    ret

; Reads the element at BX into DX:AX, or writes it from there.
string_read:
    call string_operand
    mov cx, [s_size]
    cmp cx, 2
    jb .b
    ja .d
    jmp rm_read16
.b:
    jmp rm_read8
.d:
    jmp rm_read32
string_write:
    push ax
    call string_operand
    pop ax
    mov cx, [s_size]
    cmp cx, 2
    jb .b
    ja .d
    jmp rm_write16
.b:
    jmp rm_write8
.d:
    jmp rm_write32

; The count register (CX or ECX) -> DX:AX.
string_count:
    mov ax, [h_regs+R_CX]
    xor dx, dx
    cmp byte [h_a32], 0
    je .done
    mov dx, [h_regs+R_CX+2]
.done:
    ret

; One element of the form; BP = its routine.
f_movs:                             ; A4h, A5h
    mov bp, movs_one
    jmp string_form
f_stos:                             ; AAh, ABh
    mov bp, stos_one
    jmp string_form
f_lods:                             ; ACh, ADh
    mov bp, lods_one
string_form:
    call string_setup
    cmp byte [h_rep], 0
    jne .repeated
    call bp
    jmp form_done
.repeated:
    mov word [s_budget], REP_LIMIT
.next:
    call string_count
    mov cx, ax
    or cx, dx
    jz .done
    test byte [h_flags+1], FLAG_IF >> 8
    jz .go
    dec word [s_budget]
    jz .resume
.go:
    call bp
    sub ax, 1                       ; the count after this element
    sbb dx, 0
    mov [h_regs+R_CX], ax
    cmp byte [h_a32], 0
    je .next
    mov [h_regs+R_CX+2], dx
    jmp .next
.resume:
    mov ax, [h_start]               ; interrupts get their turn; then it goes on
    mov [h_ip], ax
    jmp leave_handler
.done:
    jmp form_done

; Each keeps DX:AX (the count).
movs_one:
    push ax
    push dx
    mov bx, R_SI
    call string_read
    mov bx, R_DI
    call string_write
    mov bx, R_SI
    call string_advance
    mov bx, R_DI
    call string_advance
    pop dx
    pop ax
    ret
stos_one:
    push ax
    push dx
    mov ax, [h_regs+R_AX]
    mov dx, [h_regs+R_AX+2]
    mov bx, R_DI
    call string_write
    mov bx, R_DI
    call string_advance
    pop dx
    pop ax
    ret
lods_one:
    push ax
    push dx
    mov bx, R_SI
    call string_read
    mov cx, [s_size]
    cmp cx, 2
    jb .b
    ja .d
    mov [h_regs+R_AX], ax
    jmp .advance
.b:
    mov [h_regs+R_AX], al
    jmp .advance
.d:
    mov [h_regs+R_AX], ax
    mov [h_regs+R_AX+2], dx
.advance:
    mov bx, R_SI
    call string_advance
    pop dx
    pop ax
    ret

%include "handler_ext.asm"
%include "handler_x87.asm"

; ------------------------------------------------------------- the one table

one_byte_table:
    ; 00h-3Fh: the ALU family; segment prefixes; the rest unknown.
%macro ALU_ROW 0
    dw f_alu_eb_gb, f_alu_ev_gv, f_alu_gb_eb, f_alu_gv_ev, f_alu_al_ib, f_alu_ax_iv
%endmacro
    ALU_ROW                         ; 00h add
    dw form_unknown, form_unknown
    ALU_ROW                         ; 08h or
    dw form_unknown, ext_0f
    ALU_ROW                         ; 10h adc
    dw form_unknown, form_unknown
    ALU_ROW                         ; 18h sbb
    dw form_unknown, form_unknown
    ALU_ROW                         ; 20h and
    dw pfx_es, form_unknown
    ALU_ROW                         ; 28h sub
    dw pfx_cs, form_unknown
    ALU_ROW                         ; 30h xor
    dw pfx_ss, form_unknown
    ALU_ROW                         ; 38h cmp
    dw pfx_ds, form_unknown
    times 16 dw f_inc_dec_r         ; 40h-4Fh
    times 8 dw f_push_r             ; 50h-57h
    times 8 dw f_pop_r              ; 58h-5Fh
    dw form_unknown, form_unknown, form_unknown, form_unknown ; 60h-63h
    dw pfx_fs, pfx_gs, pfx_o32, pfx_a32 ; 64h-67h
    dw f_push_iv, f_imul_imm, f_push_ib, f_imul_imm ; 68h-6Bh
    times 4 dw form_unknown         ; 6Ch-6Fh
    times 16 dw f_jcc_short         ; 70h-7Fh
    dw f_group1_eb, f_group1_ev_iv, f_group1_eb, f_group1_ev_ib ; 80h-83h
    dw f_test_eb_gb, f_test_ev_gv, f_xchg_eb_gb, f_xchg_ev_gv ; 84h-87h
    dw f_mov_eb_gb, f_mov_ev_gv, f_mov_gb_eb, f_mov_gv_ev ; 88h-8Bh
    dw f_mov_ew_sw, f_lea, f_mov_sw_ew, f_pop_ev ; 8Ch-8Fh
    times 8 dw f_xchg_ax_r          ; 90h-97h
    dw f_cbw, f_cwd, form_unknown, form_unknown ; 98h-9Bh
    dw f_pushf, form_unknown, form_unknown, form_unknown ; 9Ch-9Fh
    dw f_mov_al_moffs, f_mov_ax_moffs, f_mov_moffs_al, f_mov_moffs_ax ; A0h-A3h
    dw f_movs, f_movs, form_unknown, form_unknown ; A4h-A7h
    dw f_test_al_ib, f_test_ax_iv, f_stos, f_stos ; A8h-ABh
    dw f_lods, f_lods, form_unknown, form_unknown ; ACh-AFh
    times 8 dw f_mov_r8_ib          ; B0h-B7h
    times 8 dw f_mov_r_iv           ; B8h-BFh
    dw f_shift, f_shift, f_ret_iw, f_ret ; C0h-C3h
    dw form_unknown, form_unknown, f_mov_eb_ib, f_mov_ev_iv ; C4h-C7h
    dw form_unknown, f_leave        ; C8h-C9h
    times 6 dw form_unknown         ; CAh-CFh
    times 4 dw f_shift              ; D0h-D3h
    times 4 dw form_unknown         ; D4h-D7h
    times 8 dw f_x87                ; D8h-DFh: x87 (handler_x87.asm)
    times 4 dw f_loop               ; E0h-E3h
    times 4 dw form_unknown         ; E4h-E7h
    dw f_call_rel, f_jmp_rel, form_unknown, f_jmp_short ; E8h-EBh
    times 4 dw form_unknown         ; ECh-EFh
    dw prefix_done, form_unknown, pfx_rep, pfx_rep ; F0h-F3h (LOCK, -, REPNE, REP)
    dw form_unknown, form_unknown, f_group3_eb, f_group3_ev ; F4h-F7h
    times 6 dw form_unknown         ; F8h-FDh
    dw f_group4, f_group5           ; FEh-FFh

; 69h, 6Bh and the shifts go to handler_ext.asm with the ModRM decoded.
f_imul_imm:
    call decode_modrm
    jmp ext_imul_imm
f_shift:
    call decode_modrm
    jmp ext_shift

; Effective addresses of 16-bit addressing: the two registers added (the
; second may be the zero word) and the default segment, by r/m.
ea16_first: dw h_regs+R_BX, h_regs+R_BX, h_regs+R_BP, h_regs+R_BP
    dw h_regs+R_SI, h_regs+R_DI, h_regs+R_BP, h_regs+R_BX
ea16_second: dw h_regs+R_SI, h_regs+R_DI, h_regs+R_SI, h_regs+R_DI
    dw h_zero, h_zero, h_zero, h_zero
ea16_sreg: db S_DS, S_DS, S_SS, S_SS, S_DS, S_DS, S_SS, S_DS

; ------------------------------------------------------------------- state

i286_old_vector: dd 0
h_target: dd 0
h_zero: dw 0
align 2
h_regs: times 8 dd 0                ; EAX ECX EDX EBX ESP EBP ESI EDI
h_flags: dw 0
h_ip: dw 0                          ; the decode position
h_start: dw 0                       ; the start of the current form
h_start_sp: dw 0                    ; and SP then
h_sregs:                            ; ES CS SS DS FS GS
h_es: dw 0
h_cs: dw 0
h_ss: dw 0
h_ds: dw 0
h_fs: dw 0
h_gs: dw 0
h_budget: dw 0                      ; forms left before interrupts get a turn
h_o32: db 0
h_a32: db 0
h_rep: db 0
h_prefixes: db 0                    ; prefixes the form may still have
h_sreg: db 0                        ; the segment override, or NO_SREG
h_opcode: db 0
m_reg: db 0
m_mod3: db 0
m_rm: db 0
m_sreg: db 0                        ; the operand's segment register
m_offset: dw 0
m_offset_hi: dw 0
m_segment: dw 0
ea_segment equ m_segment
alu_low_flags: dw 0
h_kept_flags: dw 0
s_size: dw 0
s_step: dw 0
s_sreg: db 0
align 2
s_budget: dw 0
h_stack: times STACK_BYTES db 0
h_stack_top:
