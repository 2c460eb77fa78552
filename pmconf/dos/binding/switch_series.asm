; The binding's native switch series (switch_series_core.inc), called from the
; compiler's code: 32-bit cdecl, arguments from [esp+4], o32 ret.
CPU 286
BITS 16

section .text

%include "series_layout.inc"
%include "switch_series_core.inc"

; uint16_t cpu_switch_series(uint16_t n, uint16_t a20_first, uint16_t stack_segment,
;                            uint16_t stack_pointer, AnalysisData* data, uint16_t* done):
; the SeriesStop code; *done = the switches completed. The caller's 32-bit
; registers are kept whole in real mode, before and after the series (on an
; 80286 the handler carries those pushes and pops out); a processor reset
; clears the upper halves on an 80386.
global cpu_switch_series
cpu_switch_series:
CPU 386
    push ebp
    push ebx
    push esi
    push edi
CPU 286
    mov bp, sp
    mov cx, [bp + 20]
    mov dx, [bp + 24]
    mov ax, [bp + 28]
    mov bx, [bp + 32]
    mov si, [bp + 36]
    push word [bp + 40]
    call series_run
    pop bx
    mov [bx], cx
CPU 386
    pop edi
    pop esi
    pop ebx
    pop ebp
CPU 286
    o32 ret
