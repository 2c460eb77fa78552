; RESET286.COM: the code-A and code-9 returns from protected mode in 80286 code
; only (nasm refuses any later instruction here), for the tests of an 80286
; with a BIOS that resumes after a processor reset. Each trip does what the
; analysis's switch engine does: all 8259 lines masked, the shutdown code in
; CMOS register 0Fh, the way back in 40:67h (code 0Ah: a far address; code 09h:
; the stack frame that the BIOS restart unwinds: ES, DS, the eight general
; registers, an interrupt frame), protected mode through a descriptor table of
; its own and a far jump, then a breakpoint with a limit-0 interrupt table, which
; shuts the processor down. Back in real mode it checks the stack pointer, the
; registers a call keeps, a block of stack contents, the flags, the segment
; registers, real mode and A20 off, puts the masks back and checks them, and
; reports on one line what the BIOS left: the masks it returned with and CMOS
; register 0Fh. Output on standard output; status 0.
CPU 286
BITS 16
ORG 100h

PIC_MASTER_MASK  equ 21h
PIC_SLAVE_MASK   equ 0A1h
CMOS_INDEX       equ 70h
CMOS_DATA        equ 71h
CMOS_SHUTDOWN_NMI_OFF equ 8Fh
RESUME_OFFSET    equ 467h           ; 40:67h as an offset in segment 0
RESUME_SEGMENT   equ 469h
MSW_PROTECTION   equ 0001h
FLAGS_INTERRUPT  equ 0200h
FLAGS_DIRECTION  equ 0400h
SEL_CODE         equ 08h
SEL_DATA         equ 10h
TRIPS            equ 3
MARK_BX          equ 0B0B1h
MARK_SI          equ 05A5Ah
MARK_DI          equ 0D1D2h
MARK_BP          equ 0E5E6h
CANARY           equ 0C3A5h

start:
    cld
    ; FLAGS bits 12-15 always clear in real mode on an 80286.
    pushf
    pop ax
    or ax, 0F000h
    push ax
    popf
    pushf
    pop ax
    mov dx, msg_not_286
    test ax, 0F000h
    jnz .say
    mov dx, msg_286
.say:
    call print

    ; The descriptor table: code and data at this program's segment.
    mov ax, cs
    mov dx, 16
    mul dx                          ; DX:AX = linear base
    mov [gdt_code + 2], ax
    mov [gdt_code + 4], dl
    mov [gdt_data + 2], ax
    mov [gdt_data + 4], dl
    add ax, gdt
    adc dl, 0
    mov [gdt_image + 2], ax
    mov [gdt_image + 4], dl

    in al, PIC_MASTER_MASK
    mov [masks_found], al
    in al, PIC_SLAVE_MASK
    mov [masks_found + 1], al

    mov byte [code], 0Ah
    mov word [name], msg_code_a
    call series
    mov byte [code], 09h
    mov word [name], msg_code_9
    call series

    cli
    mov al, [masks_found]
    out PIC_MASTER_MASK, al
    mov al, [masks_found + 1]
    out PIC_SLAVE_MASK, al
    mov al, 00h
    call write_shutdown_code
    sti
    mov dx, msg_done
    call print
    mov ax, 4C00h
    int 21h

; TRIPS trips with the shutdown code in [code], each with other masks.
series:
    mov byte [trip], 1
.next:
    mov al, [trip]
    mov ah, 13h
    mul ah
    xor al, 0B8h
    mov [trip_masks], al
    mov al, [trip]
    mov ah, 25h
    mul ah
    xor al, 9Dh
    mov [trip_masks + 1], al
    call one_trip
    inc byte [trip]
    cmp byte [trip], TRIPS
    jbe .next
    ret

one_trip:
    cli
    mov al, [trip_masks]
    out PIC_MASTER_MASK, al
    mov al, [trip_masks + 1]
    out PIC_SLAVE_MASK, al
    mov al, 00h
    call write_shutdown_code
    mov word [failures], 0
    mov [segments_before], cs
    mov [segments_before + 2], ds
    mov [segments_before + 4], es
    mov [segments_before + 6], ss
    push word CANARY
    push word CANARY ^ 0FFFFh
    push bp
    push bx
    push si
    push di
    mov bx, MARK_BX
    mov si, MARK_SI
    mov di, MARK_DI
    mov bp, MARK_BP
    mov [trip_sp], sp

    ; Every line masked for the trip; the caller's masks are put back after it.
    mov al, 0FFh
    out PIC_MASTER_MASK, al
    out PIC_SLAVE_MASK, al
    mov al, [code]
    call write_shutdown_code
    push ds
    xor ax, ax
    mov ds, ax
    cmp byte [cs:code], 09h
    je .frame
    mov word [RESUME_OFFSET], back_code_a
    mov [RESUME_SEGMENT], cs
    pop ds
    ; Code A keeps the registers on the stack, as the engine does.
    pusha
    mov [code_a_sp], sp
    jmp .clear
.frame:
    pop ds
    ; The frame of code 09h as the BIOS pops it: ES, DS, DI, SI, BP, SP, BX, DX,
    ; CX, AX, then IP, CS, FLAGS (interrupts off).
    pushf
    push cs
    push word back_code_9
    pusha
    push ds
    push es
    mov ax, sp
    push ds
    xor cx, cx
    mov ds, cx
    mov [RESUME_OFFSET], ax
    mov [RESUME_SEGMENT], ss
    pop ds
    ; The reset loses the registers: those that come back were taken from the
    ; stack.
.clear:
    xor bx, bx
    xor si, si
    xor di, di
    xor bp, bp
.switch:
    lgdt [gdt_image]
    lidt [no_interrupt_table]
    smsw ax
    or ax, MSW_PROTECTION
    lmsw ax
    jmp SEL_CODE:.protected
.protected:
    mov ax, SEL_DATA
    mov ds, ax
    mov es, ax
    mov ss, ax
    int3                            ; cannot be delivered: the processor shuts down
.never:
    hlt
    jmp .never

; Code 9 arrives with the registers and SS:SP that the BIOS took from the
; frame: SP is back where it was before the frame.
back_code_9:
    cli
    jmp back_common

back_code_a:
    cli
    mov ax, cs
    mov ss, ax
    mov sp, [cs:code_a_sp]
    popa
back_common:
    ; The segments are this program's once more; the flags as the BIOS gave them.
    pushf
    pop word [cs:flags_after]
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov ax, ss
    cmp ax, [segments_before + 6]
    je .ss_ok
    or word [failures], 8
    mov ax, cs
    mov ss, ax
.ss_ok:
    cmp sp, [trip_sp]
    je .stack_ok
    or word [failures], 1
    mov sp, [trip_sp]
.stack_ok:
    cld
    in al, PIC_MASTER_MASK
    mov [masks_left], al
    in al, PIC_SLAVE_MASK
    mov [masks_left + 1], al
    mov al, [trip_masks]
    out PIC_MASTER_MASK, al
    mov al, [trip_masks + 1]
    out PIC_SLAVE_MASK, al
    mov al, 0Fh
    call read_cmos
    mov [cmos_after], al
    cmp bx, MARK_BX
    jne .changed
    cmp si, MARK_SI
    jne .changed
    cmp di, MARK_DI
    jne .changed
    cmp bp, MARK_BP
    je .kept
.changed:
    or word [failures], 2
.kept:
    pop di
    pop si
    pop bx
    pop bp
    pop ax
    cmp ax, CANARY ^ 0FFFFh
    jne .spoilt
    pop ax
    cmp ax, CANARY
    je .report
    jmp .spoilt_popped
.spoilt:
    pop ax
.spoilt_popped:
    or word [failures], 4
.report:
    call report_trip
    ret

; The line of a trip.
report_trip:
    mov dx, [name]
    call print
    mov dx, msg_trip
    call print
    mov al, [trip]
    add al, '0'
    call print_char
    mov byte [separator], ':'
    mov ax, [failures]
    test ax, 1
    jz .f2
    mov dx, msg_sp
    call fail
.f2:
    test word [failures], 2
    jz .f4
    mov dx, msg_registers
    call fail
.f4:
    test word [failures], 4
    jz .f8
    mov dx, msg_stack
    call fail
.f8:
    test word [flags_after], FLAGS_INTERRUPT
    jz .f16
    mov dx, msg_interrupts
    call fail
.f16:
    test word [flags_after], FLAGS_DIRECTION
    jz .f32
    mov dx, msg_direction
    call fail
.f32:
    test word [failures], 8
    jnz .segments_changed
    mov ax, cs
    cmp ax, [segments_before]
    jne .segments_changed
    mov ax, ds
    cmp ax, [segments_before + 2]
    jne .segments_changed
    mov ax, es
    cmp ax, [segments_before + 4]
    je .f64
.segments_changed:
    mov dx, msg_segments
    call fail
.f64:
    in al, PIC_MASTER_MASK
    cmp al, [trip_masks]
    jne .masks_wrong
    in al, PIC_SLAVE_MASK
    cmp al, [trip_masks + 1]
    je .f128
.masks_wrong:
    mov dx, msg_masks
    call fail
.f128:
    smsw ax
    test ax, MSW_PROTECTION
    jz .f256
    mov dx, msg_protected
    call fail
.f256:
    call a20_is_on
    jnz .checked
    mov dx, msg_a20
    call fail
.checked:
    cmp byte [separator], ':'
    jne .left
    mov dx, msg_ok
    call print
.left:
    mov dx, msg_left_masks
    call print
    mov al, [masks_left]
    call print_hex
    mov al, '/'
    call print_char
    mov al, [masks_left + 1]
    call print_hex
    mov dx, msg_cmos
    call print
    mov al, [cmos_after]
    call print_hex
    mov dx, msg_line_end
    call print
    ret

; ZF set when A20 is on: the word at 0000:0500h keeps its value when the one
; 1 MB above it (FFFF:0510h) is changed. Both words are put back.
a20_is_on:
    push ds
    push es
    xor ax, ax
    mov ds, ax
    mov ax, 0FFFFh
    mov es, ax
    push word [500h]
    push word [es:510h]
    mov word [500h], 1234h
    mov word [es:510h], 0EDCBh
    cmp word [500h], 1234h
    pop word [es:510h]
    pop word [500h]
    pop es
    pop ds
    ret

fail:
    push dx
    mov al, [separator]
    call print_char
    mov al, ' '
    call print_char
    pop dx
    call print
    mov byte [separator], ','
    ret

write_shutdown_code:
    push ax
    mov al, CMOS_SHUTDOWN_NMI_OFF
    out CMOS_INDEX, al
    jmp short $+2
    pop ax
    out CMOS_DATA, al
    ret

read_cmos:
    or al, 80h
    out CMOS_INDEX, al
    jmp short $+2
    in al, CMOS_DATA
    ret

print:
    mov ah, 09h
    int 21h
    ret

print_char:
    push dx
    mov dl, al
    mov ah, 02h
    int 21h
    pop dx
    ret

print_hex:
    push ax
    shr al, 4
    call .digit
    pop ax
    and al, 0Fh
.digit:
    and al, 0Fh
    add al, '0'
    cmp al, '9'
    jbe .put
    add al, 'A' - '9' - 1
.put:
    jmp print_char

msg_286:        db "processor 80286", 13, 10, "$"
msg_not_286:    db "processor not an 80286", 13, 10, "$"
msg_code_a:     db "code A$"
msg_code_9:     db "code 9$"
msg_trip:       db " trip $"
msg_ok:         db ": ok$"
msg_sp:         db "stack pointer moved$"
msg_registers:  db "registers changed$"
msg_stack:      db "stack contents changed$"
msg_interrupts: db "interrupts enabled$"
msg_direction:  db "direction flag set$"
msg_segments:   db "segment registers changed$"
msg_masks:      db "8259 masks not put back$"
msg_protected:  db "still in protected mode$"
msg_a20:        db "A20 on$"
msg_left_masks: db ", BIOS left masks $"
msg_cmos:       db ", CMOS 0F $"
msg_line_end:   db 13, 10, "$"
msg_done:       db "done", 13, 10, "$"

align 8
gdt:            dq 0
gdt_code:       dw 0FFFFh, 0
                db 0, 9Ah
                dw 0
gdt_data:       dw 0FFFFh, 0
                db 0, 92h
                dw 0
gdt_end:
gdt_image:      dw gdt_end - gdt - 1, 0, 0
no_interrupt_table: dw 0, 0, 0

code:           db 0
trip:           db 0
separator:      db 0
name:           dw 0
failures:       dw 0
flags_after:    dw 0
trip_sp:        dw 0
code_a_sp:      dw 0
trip_masks:     db 0, 0
masks_found:    db 0, 0
masks_left:     db 0, 0
cmos_after:     db 0
segments_before: dw 0, 0, 0, 0
