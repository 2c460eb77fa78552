; STEPCNT.COM: runs a DOS program single-stepped and counts how many times an
; instruction at each offset of the program's code segment ran.
;
;   STEPCNT [/C MAP] STOP PROGRAM.EXE [ARGUMENTS]
;
; STOP (hexadecimal, 1 to 4 digits) is the offset of a routine of the program
; that runs untraced: its first instruction is counted, then stepping stops and
; resumes at the return address found on the stack at its entry (a breakpoint
; planted there). The switch series is such a routine: single-stepped in
; protected mode, the trap would go through the protected-mode interrupt table
; and reset the machine. Interrupts clear the trap flag, so the BIOS, DOS and
; the program's own interrupt handlers are not counted either.
;
; With /C, MAP is a file of 8192 bytes, bit i (byte i/8, bit i mod 8) set where
; an instruction of a form the 80286 lacks starts; what is counted is then how
; often each offset begins a chain: a run of such instructions one after
; another, which the INT 6 handler serves in one entry. The handler goes on to
; the next instruction when its first byte is 64h-67h or 0Fh (a form behind a
; segment or REP prefix begins an entry of its own), for at most CHAIN_LIMIT
; forms while interrupts are enabled.
;
; At the program's end the counts go to STEPS.BIN in the current folder (created
; or overwritten): 65536 little-endian 32-bit counts, one for each offset of the
; code segment. STEPCNT ends with the program's exit status; 255 when it could
; not run the program or write the counts (with a message).
;
; A trap comes after each instruction and names the next one, which is the one
; counted; the program's first instruction is counted before it starts, and the
; one behind an INT n at the first trap after the interrupt. A REP
; string instruction traps after each repetition at its own offset again: it is
; counted once each time it runs, as an INT 6 handler carries it out once. An
; instruction after MOV SS or POP SS is not seen (the processor holds the trap
; back for it). Needs an 80286 or later; the program's CS must be the code that
; is counted (offsets of other segments are left out).
CPU 286
BITS 16
ORG 100h

TRAP_FLAG        equ 0100h
INTERRUPT_FLAG   equ 0200h
INT3_OPCODE      equ 0CCh
INT_OPCODE       equ 0CDh
COUNT_PARAGRAPHS equ 4000h      ; 65536 dwords
WRITE_CHUNK      equ 8000h      ; bytes a write, so that CX never wraps
PSP_TAIL_LENGTH  equ 80h
PSP_TAIL         equ 81h
PSP_TERMINATE    equ 0Ah        ; INT 22h address of a PSP
FAILED_STATUS    equ 255
MAP_BYTES        equ 8192
CHAIN_LIMIT      equ 32         ; the handler's forms an entry with interrupts enabled

start:
    mov sp, stack_top
    mov [own_psp], cs
    mov bx, (image_end - $$ + 100h + 15) / 16
    mov ah, 4Ah                 ; ES = our PSP: keep only this program
    int 21h
    jc fail_memory

    call parse_command_line
    jc fail_usage
    cmp byte [chain_mode], 0
    je .no_map
    call read_form_map
    jc fail_map
.no_map:

    mov bx, COUNT_PARAGRAPHS
    mov ah, 48h
    int 21h
    jc fail_memory
    mov [count_segment], ax
    mov dx, ax
    mov cx, 4                   ; four 64 KB pieces
    cld
.zero:
    push cx
    mov es, dx
    xor di, di
    xor ax, ax
    mov cx, 8000h
    rep stosw
    add dx, 1000h
    pop cx
    loop .zero
    push ds
    pop es

    ; Load the program without starting it.
    mov [exec_tail + 2], ds
    mov [exec_fcb1 + 2], ds
    mov [exec_fcb2 + 2], ds
    mov [saved_sp], sp
    mov ax, 4B01h
    mov dx, program_name
    mov bx, exec_block
    int 21h
    cli
    mov bx, cs                  ; DOS 2 keeps no register over EXEC
    mov ss, bx
    mov sp, [cs:saved_sp]
    sti
    mov ds, bx
    mov es, bx
    jc fail_exec

    ; The program's PSP becomes the current one (as EXEC leaves it), and its
    ; end comes back to child_ended.
    mov ah, 62h
    int 21h
    cmp bx, [own_psp]
    jne .child_psp
    mov bx, [exec_cs]           ; load module right behind its PSP, CS 0 in the header
    sub bx, 10h
.child_psp:
    mov [child_psp], bx
    mov ah, 50h
    int 21h
    push es
    mov es, bx
    mov word [es:PSP_TERMINATE], child_ended
    mov [es:PSP_TERMINATE + 2], cs
    pop es

    mov ax, 3501h
    int 21h
    mov [old_int1], bx
    mov [old_int1 + 2], es
    mov ax, 3503h
    int 21h
    mov [old_int3], bx
    mov [old_int3 + 2], es
    push ds
    pop es
    mov ax, 2501h
    mov dx, step
    int 21h
    mov ax, 2503h
    mov dx, breakpoint
    int 21h

    mov bx, [exec_ip]
    mov [last_offset], bx
    call count_run              ; the first instruction
    cli
    mov ss, [exec_ss]
    mov sp, [exec_sp]
    pop ax                      ; the AX value that EXEC put on the stack
    push word TRAP_FLAG | INTERRUPT_FLAG | 2
    push word [cs:exec_cs]
    push word [cs:exec_ip]
    mov ds, [cs:child_psp]
    mov es, [cs:child_psp]
    iret

; The program has ended: DOS jumped here with only CS:IP defined.
child_ended:
    cli
    mov ax, cs
    mov ss, ax
    mov sp, stack_top
    sti
    mov ds, ax
    mov es, ax
    cld
    call restore_vectors
    mov ah, 4Dh
    int 21h
    mov [exit_status], al
    call write_counts
    jc fail_write
    mov es, [count_segment]
    mov ah, 49h
    int 21h
    mov al, [exit_status]
    mov ah, 4Ch
    int 21h

; ---- single step ---------------------------------------------------------------
; INT 1 after each instruction of the program: counts the next one. At the
; untraced routine, clears the trap flag and plants INT 3 at its return address.
step:
    push bp
    mov bp, sp                  ; [bp+2] IP, [bp+4] CS, [bp+6] FLAGS, [bp+8] caller's stack
    push ds
    push bx
    push ax
    mov ax, [bp+4]
    cmp ax, [cs:exec_cs]
    jne .done
    mov bx, [bp+6]
    mov [cs:run_flags], bx
    call count_after_int
    mov bx, [bp+2]
    cmp bx, [cs:last_offset]
    je .done                    ; a string instruction's next repetition
    mov [cs:last_offset], bx
    call count_run
    mov ds, ax
    cmp byte [bx], INT_OPCODE
    jne .no_int
    lea ax, [bx + 2]
    mov [cs:after_int], ax
    mov byte [cs:int_pending], 1
    mov ax, ds
.no_int:
    cmp bx, [cs:stop_offset]
    jne .done
    and word [bp+6], ~TRAP_FLAG
    mov bx, [bp+8]              ; the routine's return offset (same CS)
    mov [cs:return_offset], bx
    mov al, [bx]
    mov [cs:saved_byte], al
    mov byte [bx], INT3_OPCODE
    mov byte [cs:armed], 1
.done:
    pop ax
    pop bx
    pop ds
    pop bp
    iret

; INT 3: at the planted return address, puts the byte back, steps again from
; there; any other breakpoint goes to the vector found at the start.
breakpoint:
    push bp
    mov bp, sp
    push ax
    cmp byte [cs:armed], 0
    je .chain
    mov ax, [bp+4]
    cmp ax, [cs:exec_cs]
    jne .chain
    mov ax, [bp+2]
    dec ax
    cmp ax, [cs:return_offset]
    jne .chain
    mov [bp+2], ax
    or word [bp+6], TRAP_FLAG
    push ds
    push bx
    mov ds, [bp+4]
    mov bx, ax
    mov al, [cs:saved_byte]
    mov [bx], al
    mov byte [cs:armed], 0
    mov [cs:last_offset], bx
    mov word [cs:chain_length], 0   ; the series between was no chain
    push word [bp+6]
    pop word [cs:run_flags]
    call count_run
    pop bx
    pop ds
    pop ax
    pop bp
    iret
.chain:
    pop ax
    pop bp
    jmp far [cs:old_int3]

; The instruction behind an INT n runs without a trap once the interrupt has
; returned (the INT cleared the trap flag, its IRET sets it only for the next
; one): a trap in the program after an INT counts it. It stands for the last
; offset counted, so that a REP string instruction there is not counted twice.
count_after_int:
    cmp byte [cs:int_pending], 0
    je .none
    mov byte [cs:int_pending], 0
    push bx
    mov bx, [cs:after_int]
    mov [cs:last_offset], bx
    call count_run
    pop bx
.none:
    ret

; Counts the instruction at offset BX as run: each run, or with /C only when it
; begins a chain. Keeps every register.
count_run:
    cmp byte [cs:chain_mode], 0
    je count_offset
    push ax
    push bx
    push cx
    push ds
    mov cl, bl
    and cl, 7
    mov al, 1
    shl al, cl
    mov cx, bx
    shr bx, 3
    test [cs:form_map + bx], al
    jz .no_form
    cmp word [cs:chain_length], 0
    je .begins
    mov ds, [cs:exec_cs]
    mov bx, cx
    mov al, [bx]                ; the form's first byte
    cmp al, 0Fh
    je .chains_on
    and al, 0FCh
    cmp al, 64h                 ; 64h-67h: FS, GS, operand and address size
    jne .begins
.chains_on:
    test word [cs:run_flags], INTERRUPT_FLAG
    jz .done                    ; no limit while interrupts are off
    cmp word [cs:chain_length], CHAIN_LIMIT
    jae .begins
    inc word [cs:chain_length]
    jmp .done
.begins:
    mov word [cs:chain_length], 1
    mov bx, cx
    call count_offset
    jmp .done
.no_form:
    mov word [cs:chain_length], 0
.done:
    pop ds
    pop cx
    pop bx
    pop ax
    ret

; Adds 1 to the 32-bit count of offset BX: count segment + BX/4, at (BX mod 4)*4.
; Keeps every register.
count_offset:
    push ds
    push bx
    push cx
    mov cx, bx
    shr bx, 2
    add bx, [cs:count_segment]
    mov ds, bx
    mov bx, cx
    and bx, 3
    shl bx, 2
    add word [bx], 1
    adc word [bx + 2], 0
    pop cx
    pop bx
    pop ds
    ret

; ---- command line ----------------------------------------------------------------
; Reads STOP into stop_offset, the program's name into program_name and the rest
; into exec_tail_text (as a command tail). Carry set on a malformed line.
parse_command_line:
    mov si, PSP_TAIL
    mov cl, [PSP_TAIL_LENGTH]
    xor ch, ch
    mov bx, si
    add bx, cx                  ; end of the tail
    call skip_blanks
    lea ax, [si + 1]
    cmp ax, bx
    jae .stop
    cmp byte [si], '/'
    jne .stop
    mov al, [si + 1]
    or al, 20h
    cmp al, 'c'
    jne .bad
    add si, 2
    call skip_blanks
    mov di, map_name
    call take_word
    jc .bad
    mov byte [chain_mode], 1
    call skip_blanks
.stop:
    xor dx, dx
    xor cx, cx                  ; digits read
.digit:
    cmp si, bx
    jae .digits_end
    mov al, [si]
    call hex_value
    jc .digits_end
    shl dx, 4
    or dl, al
    inc si
    inc cx
    cmp cx, 4
    jbe .digit
    stc
    ret
.digits_end:
    jcxz .bad
    mov [stop_offset], dx
    call skip_blanks
    mov di, program_name
    call take_word
    jc .bad
    mov di, exec_tail_text      ; the rest, its blanks included, as the program's tail
    mov cx, bx
    sub cx, si
    mov [exec_tail_length], cl
    rep movsb
    mov byte [di], 13
    clc
    ret
.bad:
    stc
    ret

; The word at SI (up to a blank, a tab or BX) into DI as an ASCIIZ name of at
; most PROGRAM_NAME_MAX characters; carry set when it is empty or longer.
take_word:
    mov cx, PROGRAM_NAME_MAX
    mov dx, di
.char:
    cmp si, bx
    jae .end
    mov al, [si]
    cmp al, ' '
    je .end
    cmp al, 9
    je .end
    mov [di], al
    inc si
    inc di
    loop .char
    stc
    ret
.end:
    cmp di, dx
    je .empty
    mov byte [di], 0
    clc
    ret
.empty:
    stc
    ret

; SI forward over blanks and tabs, not beyond BX.
skip_blanks:
    cmp si, bx
    jae .end
    cmp byte [si], ' '
    je .next
    cmp byte [si], 9
    jne .end
.next:
    inc si
    jmp skip_blanks
.end:
    ret

; AL: a hexadecimal digit's value, carry set when it is none.
hex_value:
    cmp al, '0'
    jb .none
    cmp al, '9'
    jbe .decimal
    or al, 20h
    cmp al, 'a'
    jb .none
    cmp al, 'f'
    ja .none
    sub al, 'a' - 10
    clc
    ret
.decimal:
    sub al, '0'
    clc
    ret
.none:
    stc
    ret

; ---- the end -----------------------------------------------------------------------
restore_vectors:
    push ds
    mov ax, 2501h
    lds dx, [old_int1]
    int 21h
    pop ds
    push ds
    mov ax, 2503h
    lds dx, [old_int3]
    int 21h
    pop ds
    ret

; MAP_BYTES of map_name into form_map. Carry set unless all of them are there.
read_form_map:
    mov ax, 3D00h
    mov dx, map_name
    int 21h
    jc .end
    mov bx, ax
    mov ah, 3Fh
    mov cx, MAP_BYTES + 1       ; one more: a longer file is no map
    mov dx, form_map
    int 21h
    jc .close
    cmp ax, MAP_BYTES
    je .close                   ; ZF: carry clear
    stc
.close:
    pushf
    mov ah, 3Eh
    int 21h
    popf
.end:
    ret

; STEPS.BIN from the count block. Carry set when it cannot be written whole.
write_counts:
    mov ah, 3Ch
    xor cx, cx
    mov dx, counts_name
    int 21h
    jc .end
    mov bx, ax
    mov dx, [count_segment]
    mov si, COUNT_PARAGRAPHS * 16 / WRITE_CHUNK
.chunk:
    push ds
    mov ds, dx
    push dx
    xor dx, dx
    mov cx, WRITE_CHUNK
    mov ah, 40h
    int 21h
    pop dx
    pop ds
    jc .close
    cmp ax, WRITE_CHUNK
    jne .short
    add dx, WRITE_CHUNK / 16
    dec si
    jnz .chunk
    mov ah, 3Eh
    int 21h
    ret                         ; carry from the close
.short:
    stc
.close:
    pushf
    mov ah, 3Eh
    int 21h
    popf
.end:
    ret

fail_usage:
    mov dx, msg_usage
    jmp fail
fail_memory:
    mov dx, msg_memory
    jmp fail
fail_exec:
    mov dx, msg_exec
    jmp fail
fail_map:
    mov dx, msg_map
    jmp fail
fail_write:
    mov dx, msg_write
fail:
    push cs
    pop ds
    mov ah, 09h
    int 21h
    mov ax, 4C00h | FAILED_STATUS
    int 21h

msg_usage:  db "usage: STEPCNT [/C MAP] STOP PROGRAM.EXE [ARGUMENTS] (STOP: hexadecimal offset)", 13, 10, "$"
msg_map:    db "STEPCNT: cannot read the form map", 13, 10, "$"
msg_memory: db "STEPCNT: not enough memory", 13, 10, "$"
msg_exec:   db "STEPCNT: cannot load the program", 13, 10, "$"
msg_write:  db "STEPCNT: cannot write STEPS.BIN", 13, 10, "$"
counts_name: db "STEPS.BIN", 0

own_psp:       dw 0             ; a .COM's PSP is its CS
stop_offset:   dw 0
return_offset: dw 0
last_offset:   dw 0FFFFh        ; no instruction starts there
after_int:     dw 0             ; the instruction behind the INT n about to run
int_pending:   db 0
chain_mode:    db 0
chain_length:  dw 0             ; forms run one after another so far
run_flags:     dw INTERRUPT_FLAG ; the program's flags at the instruction counted
saved_byte:    db 0
armed:         db 0
exit_status:   db 0
count_segment: dw 0
child_psp:     dw 0
saved_sp:      dw 0
old_int1:      dd 0
old_int3:      dd 0

; EXEC's parameter block (function 4B01h fills in the last four words).
exec_block:
exec_environment: dw 0          ; the caller's environment
exec_tail:     dw exec_tail_length, 0
exec_fcb1:     dw 5Ch, 0
exec_fcb2:     dw 6Ch, 0
exec_sp:       dw 0
exec_ss:       dw 0
exec_ip:       dw 0
exec_cs:       dw 0

PROGRAM_NAME_MAX equ 80
exec_tail_length: db 0
exec_tail_text:   times 128 db 0
program_name:     times PROGRAM_NAME_MAX + 1 db 0
map_name:         times PROGRAM_NAME_MAX + 1 db 0
form_map:         times MAP_BYTES + 1 db 0

    align 2
stack:      times 256 dw 0
stack_top:
image_end:
