; The 80386 forms of the 80286 handler (handler.asm, which includes this file)
; for the 0Fh opcodes, imul with an immediate, the shifts, and multiply and
; divide. Entered from the one-byte table: ext_0f with h_ip after the 0Fh byte;
; ext_imul_imm (69h, 6Bh), ext_shift (C0h-D3h) and ext_muldiv (F6h/F7h /4-/7)
; with h_opcode set and the ModRM decoded. Each ends with jmp form_done or
; jmp form_unknown.

ext_0f:
    jmp form_unknown

ext_imul_imm:
    jmp form_unknown

ext_shift:
    jmp form_unknown

ext_muldiv:
    jmp form_unknown
