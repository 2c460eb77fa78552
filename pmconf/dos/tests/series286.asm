; SER286.COM: the binding's native switch series (binding/switch_series_core.inc,
; the very code PMCONF.EXE links) on the processor it runs on, with an analysis
; data block of its own laid out as the analysis's (series_layout.inc) and its
; descriptor tables built as the engine builds them. 80286 code only (nasm
; refuses any later instruction, except the series's own 386 return).
;
; Each case sets the state fields the series reads, the 8259 masks (another
; pattern each time) and the interrupt flag (on), calls the series, and prints
; one line: its name, the stop code and switches done that the series reported,
; then "ok" or what was wrong: real mode, the segment registers and SP as
; before, interrupts off, the analysis stack above its pointer untouched, the
; 8259 masks back and the masks the series kept in the state (for flags 0006h),
; and A20 as the case expects it. The 386 return runs only on an 80386. Output
; on standard output; status 0.
CPU 286
BITS 16
ORG 100h

%include "series_layout.inc"

STACK_BYTES      equ 200h
STACK_POINTER    equ STACK_BYTES - 8    ; four canary words above it
CANARY           equ 5AC3h
FLAGS_INTERRUPT  equ 0200h
MSW_PE           equ 0001h
KEEP_AND_MASK    equ FLAG_KEEP_MASKS | FLAG_MASK_ALL

start:
    jmp main

%include "switch_series_core.inc"

; One case of the table: its name, the series's inputs, and what it must give.
struc case
    .name:        resw 1
    .method:      resb 1
    .enable:      resb 1                ; the entry's A20 enable method
    .disable:     resb 1
    .flags:       resw 1
    .n:           resw 1
    .a20_first:   resb 1
    .stop:        resw 1
    .done:        resw 1
    .a20_after:   resb 1                ; 1: A20 on after the series
    .needs_386:   resb 1
endstruc

%macro one_case 11
    istruc case
    at case.name,      dw %1
    at case.method,    db %2
    at case.enable,    db %3
    at case.disable,   db %4
    at case.flags,     dw %5
    at case.n,         dw %6
    at case.a20_first, db %7
    at case.stop,      dw %8
    at case.done,      dw %9
    at case.a20_after, db %10
    at case.needs_386, db %11
    iend
%endmacro

cases:
    one_case n_code_a,   METHOD_CODEA, A20_KBC, A20_KBC, KEEP_AND_MASK, 3, 1, STOP_DONE, 3, 0, 0
    one_case n_code_9,   METHOD_CODE9, A20_KBC, A20_KBC, KEEP_AND_MASK, 3, 1, STOP_DONE, 3, 0, 0
    one_case n_pulse,    METHOD_CODEA, A20_KBC_WITH_PULSE, A20_KBC_WITH_PULSE, FLAG_KEEP_MASKS, 2, 1, STOP_DONE, 2, 0, 0
    one_case n_386,      METHOD_386, A20_KBC, A20_KBC, KEEP_AND_MASK, 3, 1, STOP_DONE, 3, 0, 1
    one_case n_unknown,  7, A20_KBC, A20_KBC, KEEP_AND_MASK, 3, 1, STOP_HANDED_BACK, 0, 1, 0
    one_case n_none,     METHOD_CODEA, A20_KBC, A20_KBC, KEEP_AND_MASK, 0, 1, STOP_DONE, 0, 0, 0
    one_case n_enable,   METHOD_CODEA, 9, A20_KBC, KEEP_AND_MASK, 2, 1, STOP_UNKNOWN_ENABLE, 0, 0, 0
    one_case n_disable,  METHOD_CODEA, A20_KBC, 9, KEEP_AND_MASK, 2, 1, STOP_UNKNOWN_DISABLE, 2, 1, 0
    one_case n_none,     METHOD_CODEA, A20_KBC, A20_KBC, KEEP_AND_MASK, 0, 1, STOP_DONE, 0, 0, 0
    one_case n_stays,    METHOD_CODEA, A20_PORT_F2, A20_KBC, KEEP_AND_MASK, 2, 1, STOP_A20_NOT_ENABLED, 0, 0, 0
    one_case n_without,  METHOD_CODEA, A20_PORT_F2, A20_KBC, KEEP_AND_MASK, 2, 0, STOP_A20_NOT_ENABLED, 1, 0, 0
cases_end:

n_code_a:   db "code A$"
n_code_9:   db "code 9$"
n_pulse:    db "code A, 8042 with pulse, masks kept$"
n_386:      db "386$"
n_unknown:  db "method 7$"
n_none:     db "no switch$"
n_enable:   db "enable method 9$"
n_disable:  db "disable method 9$"
n_stays:    db "A20 stays off$"
n_without:  db "first without A20$"

main:
    cld
    ; FLAGS bits 12-15 always clear in real mode on an 80286.
    pushf
    pop ax
    or ax, 0F000h
    push ax
    popf
    pushf
    pop ax
    and ax, 0F000h
    mov [is_386], ah                    ; nonzero on an 80386
    mov dx, msg_386
    jnz .say
    mov dx, msg_286
.say:
    call print
    call build_tables
    in al, PIC_MASTER_MASK
    mov [masks_found], al
    in al, PIC_SLAVE_MASK
    mov [masks_found + 1], al

    mov bx, cases
.next:
    cmp bx, cases_end
    jae .end
    cmp byte [bx + case.needs_386], 0
    je .run
    cmp byte [is_386], 0
    je .skip
.run:
    push bx
    call run_case
    pop bx
.skip:
    add bx, case_size
    inc byte [pattern]
    jmp .next
.end:
    cli
    mov al, [masks_found]
    out PIC_MASTER_MASK, al
    mov al, [masks_found + 1]
    out PIC_SLAVE_MASK, al
    sti
    mov dx, msg_done
    call print
    mov ax, 4C00h
    int 21h

; BX = the case.
run_case:
    mov [the_case], bx
    mov si, area
    mov al, [bx + case.method]
    mov [si + ST_SWITCH_METHOD], al
    mov al, [bx + case.enable]
    mov [si + ST_ENTRY_ENABLE_METHOD], al
    mov byte [si + ST_ENABLE_METHOD], 0
    mov al, [bx + case.disable]
    mov [si + ST_DISABLE_METHOD], al
    mov ax, [bx + case.flags]
    mov [si + ST_SWITCH_FLAGS], ax
    mov word [si + ST_SAVED_MASKS], 0
    ; The analysis stack: canaries above its pointer.
    mov di, analysis_stack + STACK_POINTER
    mov cx, 4
.canary:
    mov word [di], CANARY
    add di, 2
    loop .canary
    ; Masks of this case's own: never all lines masked.
    cli
    mov al, [pattern]
    mov ah, 25h
    mul ah
    xor al, 9Dh
    and al, 7Fh
    mov [case_masks], al
    out PIC_MASTER_MASK, al
    mov al, [pattern]
    mov ah, 13h
    mul ah
    xor al, 0B8h
    and al, 0FEh
    mov [case_masks + 1], al
    out PIC_SLAVE_MASK, al
    mov [segments_before], cs
    mov [segments_before + 2], ds
    mov [segments_before + 4], es
    mov [segments_before + 6], ss
    mov [sp_before], sp
    sti

    mov cx, [bx + case.n]
    mov dl, [bx + case.a20_first]
    mov ax, analysis_stack
    shr ax, 4
    mov bx, cs
    add ax, bx
    mov bx, STACK_POINTER
    mov si, area
    call series_run
    mov [stop], ax
    mov [done], cx
    pushf
    pop ax
    mov [flags_after], ax
    mov [sp_after], sp
    mov [segments_after], cs
    mov [segments_after + 2], ds
    mov [segments_after + 4], es
    mov [segments_after + 6], ss
    smsw ax
    mov [msw_after], ax
    in al, PIC_MASTER_MASK
    mov [masks_after], al
    in al, PIC_SLAVE_MASK
    mov [masks_after + 1], al
    call a20_is_on
    mov [a20_after], al

    ; The line.
    mov bx, [the_case]
    mov dx, [bx + case.name]
    call print
    mov dx, msg_stop
    call print
    mov ax, [stop]
    call print_hex4
    mov dx, msg_switches
    call print
    mov ax, [done]
    call print_hex4
    mov byte [failed], 0
    mov ax, [stop]
    cmp ax, [bx + case.stop]
    je .stop_ok
    mov dx, msg_stop_wrong
    call fail
.stop_ok:
    mov ax, [done]
    cmp ax, [bx + case.done]
    je .done_ok
    mov dx, msg_done_wrong
    call fail
.done_ok:
    test word [msw_after], MSW_PE
    jz .real
    mov dx, msg_protected
    call fail
.real:
    mov ax, [sp_after]
    cmp ax, [sp_before]
    je .sp_ok
    mov dx, msg_sp
    call fail
.sp_ok:
    mov si, segments_before
    mov di, segments_after
    mov cx, 4
    repe cmpsw
    je .segments_ok
    mov dx, msg_segments
    call fail
.segments_ok:
    ; Interrupts: off after a switch; an unknown enable method ends the
    ; program with them off too. No switch (n = 0, a hand-back before the
    ; first, a failed A20 before the first) leaves them as they were (on).
    mov ax, [flags_after]
    and ax, FLAGS_INTERRUPT
    mov cx, FLAGS_INTERRUPT
    cmp word [done], 0
    je .no_switch
    xor cx, cx
.no_switch:
    cmp word [stop], STOP_UNKNOWN_ENABLE
    jne .if_expected
    xor cx, cx
.if_expected:
    cmp ax, cx
    je .if_ok
    mov dx, msg_interrupts
    call fail
.if_ok:
    mov si, analysis_stack + STACK_POINTER
    mov cx, 4
.check_canary:
    cmp word [si], CANARY
    jne .stack_hit
    add si, 2
    loop .check_canary
    jmp .stack_ok
.stack_hit:
    mov dx, msg_stack
    call fail
.stack_ok:
    mov ax, [masks_after]
    cmp ax, [case_masks]
    je .masks_ok
    mov dx, msg_masks
    call fail
.masks_ok:
    ; The masks the series read into the state: master second, slave first.
    cmp word [done], 0
    je .kept_ok
    mov si, area
    mov al, [si + ST_SAVED_MASKS + 1]
    mov ah, [si + ST_SAVED_MASKS]
    cmp ax, [case_masks]
    je .kept_ok
    mov dx, msg_kept
    call fail
.kept_ok:
    mov al, [a20_after]
    cmp al, [bx + case.a20_after]
    je .a20_ok
    mov dx, msg_a20
    call fail
.a20_ok:
    cmp byte [failed], 0
    jne .line_end
    mov dx, msg_ok
    call print
.line_end:
    mov dx, msg_crlf
    call print
    ret

; DX = what was wrong.
fail:
    push dx
    mov dx, msg_colon
    cmp byte [failed], 0
    je .first
    mov dx, msg_comma
.first:
    call print
    pop dx
    call print
    mov byte [failed], 1
    ret

%include "dos_print.inc"

; The descriptor tables as the engine builds them (analysis/switch_engine.cpp):
; DX:AX = a base, DI = the descriptor.
build_tables:
    mov di, area + AD_GDT
    mov ax, cs
    mov dx, 16
    mul dx
    mov [base], ax
    mov [base + 2], dx
    mov bx, area + AD_GDT
    call descriptor_at_offset
    mov bx, area + AD_IDT
    call descriptor_at_offset
    mov cx, SEL_IDT
    call put_descriptor
    mov word [di + SEL_IDT], AD_IDT_LIMIT
    mov bx, analysis_stack
    call descriptor_at_offset
    mov cx, SEL_STACK
    call put_descriptor
    xor bx, bx
    call descriptor_at_offset
    mov cx, SEL_CODE
    call put_descriptor
    mov byte [di + SEL_CODE + 5], 9Ah
    mov cx, SEL_CODE_DATA
    call put_descriptor
    mov cx, SEL_DATA
    call put_descriptor
    xor ax, ax
    xor dx, dx
    mov cx, SEL_LOW_MEMORY
    call put_descriptor
    mov cx, SEL_SPARE
    call put_descriptor
    mov dx, 0Fh
    mov cx, SEL_BIOS_ROM
    call put_descriptor
    mov dx, 07h
    mov cx, SEL_TOUCHDOWN
    call put_descriptor
    ; The gdt's own descriptor, last: its base was taken first.
    mov ax, [gdt_base]
    mov dx, [gdt_base + 2]
    mov cx, SEL_GDT
    call put_descriptor
    mov word [area + AD_REAL_MODE_IDTR], 0FFFFh
    ret

; BX = an offset in this segment: DX:AX = its linear address; the gdt's is kept.
descriptor_at_offset:
    mov ax, [base]
    mov dx, [base + 2]
    add ax, bx
    adc dx, 0
    cmp bx, area + AD_GDT
    jne .ret
    mov [gdt_base], ax
    mov [gdt_base + 2], dx
.ret:
    ret

; DX:AX = base, CX = selector: limit FFFFh, data access, two zero bytes.
put_descriptor:
    push di
    add di, cx
    mov word [di], 0FFFFh
    mov [di + 2], ax
    mov [di + 4], dl
    mov byte [di + 5], 92h
    mov word [di + 6], 0
    pop di
    ret

msg_286:        db "processor 80286", 13, 10, "$"
msg_386:        db "processor 80386", 13, 10, "$"
msg_stop:       db ": stop $"
msg_switches:   db ", switches $"
msg_colon:      db ": $"
msg_comma:      db ", $"
msg_ok:         db ": ok$"
msg_crlf:       db 13, 10, "$"
msg_stop_wrong: db "stop code$"
msg_done_wrong: db "switch count$"
msg_protected:  db "protected mode$"
msg_sp:         db "stack pointer moved$"
msg_segments:   db "segment registers changed$"
msg_interrupts: db "interrupt flag$"
msg_stack:      db "analysis stack above its pointer changed$"
msg_masks:      db "masks$"
msg_kept:       db "masks kept in the state$"
msg_a20:        db "A20$"
msg_done:       db "done", 13, 10, "$"

is_386:          db 0
pattern:         db 1
failed:          db 0
a20_after:       db 0
the_case:        dw 0
stop:            dw 0
done:            dw 0
flags_after:     dw 0
msw_after:       dw 0
sp_before:       dw 0
sp_after:        dw 0
masks_found:     dw 0
case_masks:      dw 0
masks_after:     dw 0
segments_before: times 4 dw 0
segments_after:  times 4 dw 0
base:            dd 0
gdt_base:        dd 0

align 16
area:            times AD_SIZE db 0
align 16
analysis_stack:  times STACK_BYTES db 0
