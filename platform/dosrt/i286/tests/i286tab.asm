; I286TAB.COM: the forms of the 80286 handler (handler.asm), run in tables of
; cases with edge operands; prints each case's 32-bit registers and flags. On
; an 80286 it installs the handler first (and removes it before it ends); on
; an 80386 the same instructions run natively. The tests compare the outputs.
CPU 386
BITS 16
ORG 100h

    jmp start

%include "handler.asm"
CPU 386

; The flags a case reports: OF SF ZF AF PF CF; LOGIC_FLAGS leaves out AF,
; which an 80386 leaves undefined after AND, OR, XOR and TEST.
ADD_FLAGS equ 08D5h
XOR_FLAGS equ 08C5h
LOGIC_FLAGS equ 08C5h
NO_FLAGS equ 0

;
; An invalid opcode that neither machine carries out (an 80386 instruction
; the handler does not know, or a fault of this program) prints its address
; and ends the program, rather than leaving the machine looping on it.
start:
    push es
    push 0
    pop es
    mov ax, [es:6*4]
    mov [dos_int6], ax
    mov ax, [es:6*4+2]
    mov [dos_int6+2], ax
    mov word [es:6*4], invalid_opcode
    mov [es:6*4+2], cs
    pop es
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
    push 0202h                      ; the same FLAGS on both machines
    popf
    mov [dos_sp], sp
    mov sp, test_stack_top          ; a known stack: SP prints the same
    ; Registers as DOS left them differ between machines: a known start.
    mov eax, 0
    mov ecx, 0
    mov edx, 0
    mov ebx, 0
    mov ebp, 0
    mov esi, 0
    mov edi, 0
    mov esp, test_stack_top

    call first_cases
    call alu_cases
    call unary_cases
    call move_cases
    call address_cases
    call segment_cases
    call stack_cases
    call jump_cases
    call string_cases
    call chain_cases
    call prefix_cases
    call fault_cases
    call x87_cases

    ; The cases of handler_ext.asm's forms run in line here.
%include "tests/i286tab_ext.inc"

    ; DOS gets FS, GS and the upper halves back as zero.
    mov eax, 0
    mov fs, ax
    mov gs, ax
    mov ebx, eax
    mov ecx, eax
    mov edx, eax
    mov esi, eax
    mov edi, eax
    mov ebp, eax
    mov sp, [dos_sp]                ; ESP's upper half is zero since the start
    cmp byte [on_286], 0
    je .exit
    call i286_remove
.exit:
    call restore_int6
    mov dx, msg_done
    call print
    mov ax, 4C00h
    int 21h

restore_int6:
    push es
    push 0
    pop es
    mov ax, [dos_int6]
    mov [es:6*4], ax
    mov ax, [dos_int6+2]
    mov [es:6*4+2], ax
    pop es
    ret

; ------------------------------------------------------------------ cases

first_cases:
    ; add without carry, sign set
    mov eax, 12345678h
    mov ebx, 9ABCDEF0h
    add eax, ebx
    mov cx, ADD_FLAGS
    call report
    ; carry out of bit 31, result zero
    mov eax, 0FFFFFFFFh
    mov ecx, 1
    add eax, ecx
    mov cx, ADD_FLAGS
    call report
    ; signed overflow
    mov edx, 7FFFFFFFh
    mov esi, 1
    add edx, esi
    mov cx, ADD_FLAGS
    call report
    ; the lower half zero, the whole not
    mov edi, 0000FFFFh
    mov ebp, 1
    add edi, ebp
    mov cx, ADD_FLAGS
    call report
    ; xor of a register with itself
    mov edx, 0CAFEBABEh
    xor edx, edx
    mov cx, XOR_FLAGS
    call report
    ; xor, sign set, odd parity
    mov esi, 80000001h
    mov edi, 00000100h
    xor esi, edi
    mov cx, XOR_FLAGS
    call report
    ; register moves through BP; the upper halves go along
    mov eax, 0DEAD0001h
    mov ebp, eax
    mov edi, ebp
    mov cx, ADD_FLAGS
    call report
    ; native 16-bit code between emulated forms sees and keeps the lower
    ; halves, and leaves the upper halves alone
    mov eax, 11112222h
    add ax, 1
    mov bx, ax
    mov ebx, eax
    mov cx, ADD_FLAGS
    call report
    ret

; Operand pairs of the ALU table: a, b and the FLAGS before the operation
; (CF is the carry into adc and sbb, and what inc and dec keep).
pairs:
    dd 12345678h, 9ABCDEF0h
    dw 0202h
    dd 0FFFFFFFFh, 00000001h        ; carry out of bit 31, zero result
    dw 0203h
    dd 7FFFFFFFh, 00000001h         ; signed overflow
    dw 0202h
    dd 0000FFFFh, 00000001h         ; carry out of bit 15, lower half zero
    dw 0203h
    dd 80000000h, 80000000h         ; both halves: carry and overflow
    dw 0202h
    dd 00010000h, 00010000h         ; equal, lower halves zero
    dw 0203h
    dd 00000000h, 00000001h         ; borrow through both halves
    dw 0202h
    dd 80000000h, 00000001h         ; overflow by subtraction
    dw 0203h
    dd 0FFFFFFFFh, 0FFFFFFFFh       ; all ones
    dw 0203h
pairs_end:
PAIR_SIZE equ 10

; Runs the routine BX once per pair, the pair at [cur_pair].
for_each_pair:
    mov word [cur_pair], pairs
.next:
    push bx
    call bx
    pop bx
    add word [cur_pair], PAIR_SIZE
    cmp word [cur_pair], pairs_end
    jb .next
    ret

; EAX = a, EBX = b, mem_a = a, mem_b = b, EDI = the offset of mem_b, EDX = 0,
; then the pair's FLAGS.
load_pair:
    mov si, [cur_pair]
    mov eax, [si]
    mov ebx, [si+4]
    mov [mem_a], eax
    mov [mem_b], ebx
    mov edi, mem_b
    mov edx, 0
    push word [si+8]
    popf
    ret

; One ALU operation in its forms: register, memory both ways, immediates to
; the accumulator, a register and memory, 16 and 8 bits with 32-bit addressing.
%macro ALU_FORMS 2                  ; operation, flags compared
    call load_pair
    %1 eax, ebx
    mov cx, %2
    call report
    call load_pair
    %1 eax, [edi]
    mov cx, %2
    call report
    call load_pair
    %1 [edi], eax
    mov ebx, [mem_b]
    mov cx, %2
    call report
    call load_pair
    %1 eax, 80000001h
    mov cx, %2
    call report
    call load_pair
    %1 ebx, strict dword 00010000h
    mov cx, %2
    call report
    call load_pair
    %1 ebx, byte -1
    mov cx, %2
    call report
    call load_pair
    %1 dword [edi], byte 1
    mov ebx, [mem_b]
    mov cx, %2
    call report
    call load_pair
    %1 ax, [edi]
    mov cx, %2
    call report
    call load_pair
    %1 [edi], bx
    mov ebx, [mem_b]
    mov cx, %2
    call report
    call load_pair
    %1 al, [edi+2]
    mov cx, %2
    call report
    call load_pair
    %1 byte [edi+3], ah
    mov ebx, [mem_b]
    mov cx, %2
    call report
    call load_pair
    %1 byte [edi+1], 80h
    mov ebx, [mem_b]
    mov cx, %2
    call report
%endmacro

alu_add:
    ALU_FORMS add, ADD_FLAGS
    ret
alu_or:
    ALU_FORMS or, LOGIC_FLAGS
    ret
alu_adc:
    ALU_FORMS adc, ADD_FLAGS
    ret
alu_sbb:
    ALU_FORMS sbb, ADD_FLAGS
    ret
alu_and:
    ALU_FORMS and, LOGIC_FLAGS
    ret
alu_sub:
    ALU_FORMS sub, ADD_FLAGS
    ret
alu_xor:
    ALU_FORMS xor, LOGIC_FLAGS
    ret
alu_cmp:
    ALU_FORMS cmp, ADD_FLAGS
    ret

alu_cases:
    mov bx, alu_add
    call for_each_pair
    mov bx, alu_or
    call for_each_pair
    mov bx, alu_adc
    call for_each_pair
    mov bx, alu_sbb
    call for_each_pair
    mov bx, alu_and
    call for_each_pair
    mov bx, alu_sub
    call for_each_pair
    mov bx, alu_xor
    call for_each_pair
    mov bx, alu_cmp
    call for_each_pair
    ret

; inc, dec (CF kept), test, not, neg on each pair.
unary_pair:
    call load_pair
    inc eax
    dec ebx
    mov cx, ADD_FLAGS
    call report
    call load_pair
    dec eax
    mov cx, ADD_FLAGS
    call report
    call load_pair
    inc dword [edi]
    mov ebx, [mem_b]
    mov cx, ADD_FLAGS
    call report
    call load_pair
    dec dword [edi]
    mov ebx, [mem_b]
    mov cx, ADD_FLAGS
    call report
    call load_pair
    inc byte [edi]
    mov ebx, [mem_b]
    mov cx, ADD_FLAGS
    call report
    call load_pair
    dec byte [edi+3]
    mov ebx, [mem_b]
    mov cx, ADD_FLAGS
    call report
    call load_pair
    test eax, ebx
    mov cx, LOGIC_FLAGS
    call report
    call load_pair
    test [edi], eax
    mov cx, LOGIC_FLAGS
    call report
    call load_pair
    test eax, 80000001h
    mov cx, LOGIC_FLAGS
    call report
    call load_pair
    test ebx, 00010000h
    mov cx, LOGIC_FLAGS
    call report
    call load_pair
    test dword [edi], 0FFFF0000h
    mov cx, LOGIC_FLAGS
    call report
    call load_pair
    test byte [edi+3], 80h
    mov cx, LOGIC_FLAGS
    call report
    call load_pair
    not eax
    neg ebx
    mov cx, ADD_FLAGS
    call report
    call load_pair
    neg eax
    mov cx, ADD_FLAGS
    call report
    call load_pair
    neg dword [edi]
    mov ebx, [mem_b]
    mov cx, ADD_FLAGS
    call report
    ret
unary_cases:
    mov bx, unary_pair
    call for_each_pair
    ret

; mov in its forms, xchg, cwde, cdq, lea.
move_cases:
    mov edi, mem_b
    mov dword [mem_b], 89ABCDEFh
    mov eax, [edi]                  ; a32 8B
    mov ebx, [mem_b]                ; 8B [disp16]
    mov ecx, 0
    mov cl, [edi+1]                 ; a32 8A
    mov [edi+3], cl                 ; a32 88
    mov edx, [edi]
    mov cx, NO_FLAGS
    call report
    mov edi, mem_b
    mov dword [edi], 0FEDCBA98h     ; a32 C7
    mov byte [edi+1], 11h           ; a32 C6
    mov word [edi+2], 2233h         ; a32 C7, 16 bits
    mov eax, [edi]
    mov [edi], ebx                  ; a32 89
    mov ebx, [edi]
    mov [mem_a], eax                ; A3
    mov ecx, [mem_a]                ; 8B
    mov edx, [dword mem_a]          ; a32 A1
    mov [dword mem_a], ebx          ; a32 A3
    mov esi, [mem_a]
    mov cx, NO_FLAGS
    call report
    mov eax, 12345678h
    mov ebx, 9ABCDEF0h
    mov ecx, 11111111h
    mov edx, 22222222h
    xchg eax, ebx                   ; 90h+r
    xchg ecx, edx                   ; 87 reg
    mov edi, mem_b
    mov dword [edi], 33333333h
    xchg [edi], eax                 ; 87 mem
    mov esi, [edi]
    o32 nop
    mov cx, NO_FLAGS
    call report
    mov eax, 12348000h
    cwde
    mov ebx, eax
    mov eax, 80000000h
    cdq
    mov ecx, edx
    mov eax, 7FFFFFFFh
    cdq
    mov esi, 0FFFF7FFFh
    mov eax, esi
    cwde
    mov cx, NO_FLAGS
    call report
    ; lea: every addressing size, beyond FFFFh too (no fault)
    mov eax, 00001000h
    mov ebx, 00000020h
    mov ebp, 0
    lea ecx, [eax+ebx*4+12345678h]
    lea edx, [ebp-4]
    lea esi, [eax*8]
    lea edi, [bx+si+5]
    lea ax, [eax+ebx*2-1]
    mov cx, NO_FLAGS
    call report
    mov ebp, 0FFFF0000h
    lea eax, [ebp+ebp*2]
    lea ebx, [esp+8]
    lea ecx, [ebp+7Fh]
    lea edx, [dword 0FFFFFFFFh]
    lea bp, [bp-1]
    mov cx, NO_FLAGS
    call report
    ret

; Every 16-bit and 32-bit addressing mode reads its own dword of `cells`.
address_cases:
    mov ebx, 4
    mov esi, 8
    mov edi, 12
    mov ebp, cells
    mov eax, [ebp+ebx]              ; SS, base EBP
    mov ecx, [bx+si+cells]          ; 16-bit modes with disp16
    mov edx, [bx+di+cells]
    mov cx, NO_FLAGS
    call report
    mov ebx, 4
    mov esi, 8
    mov edi, 12
    mov ebp, cells
    mov eax, [bp+si]
    mov ecx, [bp+di+4]              ; disp8
    mov edx, [si+cells]
    mov ebx, [di+cells-8]
    mov cx, NO_FLAGS
    call report
    mov ebp, cells
    mov ebx, cells+16
    mov eax, [bp+di]
    mov ecx, [bx]
    mov edx, [bx-4]
    mov esi, [cells+20]
    mov cx, NO_FLAGS
    call report
    ; 32-bit: each base, SIB with each scale, no base, no index
    mov eax, cells
    mov ecx, 1
    mov edx, 2
    mov ebx, 3
    mov esi, cells+4
    mov edi, cells
    mov ebp, cells+8
    mov eax, [eax+ecx*4]
    mov ecx, [edi+edx*8]
    mov edx, [esi+ebx*2+2]
    mov ebx, [ebp+ebx*1-4]
    mov cx, NO_FLAGS
    call report
    mov eax, 1
    mov ebp, cells
    mov esi, cells+12
    mov edi, 0FFFFFFF0h
    mov ecx, [eax*4+cells]          ; SIB, no base, disp32
    mov edx, [ebp+0]
    mov ebx, [esi]
    mov eax, [edi+cells+16]         ; a 32-bit sum that wraps into 16 bits
    mov esi, 0
    mov edi, [dword cells+24]       ; mod 00, r/m 101
    mov cx, NO_FLAGS
    call report
    ; ESP as base, with SIB and displacements
    push dword 0ABCDEF01h
    push dword 23456789h
    mov eax, [esp]
    mov ebx, [esp+4]
    mov ecx, 1
    mov edx, [esp+ecx*4]
    add esp, 8
    mov cx, NO_FLAGS
    call report
    ret

; Segment overrides and defaults: DS moved away, SS and ES kept; FS and GS.
segment_cases:
    mov dword [cells+100h], 0C0DE0001h
    mov dword [cells], 0C0DE0002h
    mov ax, ds
    add ax, 10h                     ; that segment's offset 0 is ours 100h
    mov es, ax
    mov edi, cells
    mov eax, [es:edi]               ; ES override: cells+100h
    mov ebx, [edi]                  ; DS: cells
    mov cx, NO_FLAGS
    call report
    mov ax, ds
    add ax, 10h
    mov dx, ds
    mov edi, cells
    mov ebp, cells
    push ds
    mov ds, ax                      ; DS: ours plus 100h; SS still ours
    mov eax, [edi]                  ; DS
    mov ebx, [ebp+0]                ; SS by EBP
    mov ecx, [ss:edi]               ; SS override
    pop ds
    push ds
    pop es
    mov esi, 0
    mov cx, NO_FLAGS
    call report
    ; FS and GS: loaded from a register and from memory, used as overrides.
    ; (DOSBox-X's 80286 reads FS and GS by 8Ch natively, so that form is
    ; left out.)
    mov ax, ds
    add ax, 10h
    mov fs, ax
    mov [mem_a], ds
    mov gs, [mem_a]
    mov edi, cells
    mov eax, [fs:edi]
    mov ebx, [gs:edi]
    mov cl, [fs:edi+1]
    mov [gs:edi+8], cl
    mov ecx, [cells+8]
    mov edx, 0
    mov cx, NO_FLAGS
    call report
    ret

; The stack: pushes onto the trap frame's place, pops, calls and returns.
stack_cases:
    mov eax, 11223344h
    mov ebx, 55667788h
    push eax
    push ebx
    pop ecx
    pop edx
    push dword 0DEADBEEFh
    push dword -2
    pop esi
    pop edi
    mov cx, NO_FLAGS
    call report
    mov edi, mem_b
    mov dword [mem_b], 0A5A5A5A5h
    push dword [edi]
    push word [edi]
    pop ax
    pop ebx
    push esp
    pop ecx
    mov edx, esp
    mov cx, NO_FLAGS
    call report
    push 0AD7h                      ; all arithmetic flags
    popf
    pushfd
    pop eax
    and eax, 0FFFF0FFFh             ; IOPL and NT differ between the two
    push 0202h
    popf
    pushfd
    pop ebx
    and ebx, 0FFFF0FFFh
    mov cx, NO_FLAGS
    call report
    ; calld/retd: the pushed return address, ret imm16
    mov eax, 0
    call dword near_sub
    mov ebx, eax
    mov ecx, esp
    push dword 77777777h
    call dword near_sub_ret4
    mov edx, esp
    mov esi, eax
    mov cx, NO_FLAGS
    call report
    ; call and jmp through a register and through memory
    mov ebx, near_sub
    mov eax, 0
    call ebx
    mov ecx, eax
    mov dword [mem_a], near_sub
    mov edi, mem_a
    call dword [edi]
    mov edx, eax
    mov ebx, .after_jump
    jmp ebx
    mov edx, 0BADh
.after_jump:
    mov word [mem_a], .after_jump16
    jmp word [edi]
    mov edx, 0BADh
.after_jump16:
    mov cx, NO_FLAGS
    call report
    ; leave: ESP from EBP, EBP popped
    mov ebp, 12345678h
    push ebp
    mov ebp, esp
    sub esp, 12
    mov eax, ebp
    o32 leave
    mov ebx, esp
    mov ecx, ebp
    mov cx, NO_FLAGS
    call report
    ; pop to memory; ESP's upper half stays under 16-bit pushes and pops
    mov edi, mem_b
    push dword 31415926h
    pop dword [edi]
    mov eax, [mem_b]
    mov ebx, esp
    mov cx, NO_FLAGS
    call report
    ret

; Returns in EAX its own return address (read through ESP).
near_sub:
    mov eax, [esp]
    o32 ret
near_sub_ret4:
    mov eax, [esp+4]
    o32 ret 4

; Short jumps with 32-bit addressing, loop and jecxz counting ECX.
jump_cases:
    mov eax, 0
    mov ebx, 0
    stc
    a32 jb short .taken
    mov eax, 0BADh
.taken:
    clc
    a32 jb short .not_taken
    mov ebx, 600Dh
.not_taken:
    mov ecx, 00010001h              ; CX alone would end the loop at once
    mov edx, 3
.loop:
    dec dx
    jz .loop_out
    a32 loop .loop
.loop_out:
    mov esi, edx
    mov edi, 0
    mov ecx, 00010000h
    jecxz .ecx_zero
    mov edi, 1
.ecx_zero:
    mov cx, NO_FLAGS
    call report
    mov ecx, 3
    mov eax, 0
.loop2:
    inc eax
    a32 loop .loop2
    mov ebx, ecx
    mov ecx, 00020000h
    mov edx, 0
    xor si, si                      ; ZF set
    a32 loope .loope_taken
    mov edx, 0BADh
.loope_taken:
    mov ecx, 5
    cmp ecx, 1                      ; ZF clear
    a32 loope .loope_bad
    mov esi, ecx
    jmp .loope_done
.loope_bad:
    mov esi, 0BADh
.loope_done:
    mov ecx, 0
    jecxz .zero_taken
    mov edi, 0BADh
    jmp .done
.zero_taken:
    mov edi, 0
.done:
    mov cx, NO_FLAGS
    call report
    ret

; rep movsd and rep stosd with 16- and 32-bit addressing, both directions,
; a count of zero, and a run longer than one entry of the handler.
string_cases:
    push ds
    pop es
    mov si, cells
    mov di, buffer
    mov ecx, 0AAAA0003h             ; CX counts with 16-bit addressing
    rep movsd
    mov eax, [buffer+8]
    mov ebx, ecx
    mov edx, esi
    mov ebp, edi
    mov cx, NO_FLAGS
    call report
    mov esi, cells+12
    mov edi, buffer+32
    mov ecx, 4
    std
    a32 rep movsd
    cld
    mov eax, [buffer+20]
    mov ebx, ecx
    mov edx, esi
    mov ebp, edi
    mov cx, NO_FLAGS
    call report
    mov eax, 5A5A1234h
    mov edi, buffer
    mov ecx, 0
    a32 rep stosd
    mov ebx, [buffer]
    mov ecx, 2
    a32 rep stosd
    mov edx, [buffer+4]
    mov ebp, edi
    mov di, buffer+8
    o32 stosd
    mov esi, [buffer+8]
    mov cx, NO_FLAGS
    call report
    mov eax, 0CAFE0000h
    mov di, long_buffer
    mov cx, LONG_COUNT              ; more than the handler runs in one entry
    rep stosd
    mov ebx, [long_buffer]
    mov edx, [long_buffer+4*LONG_COUNT-4]
    mov esi, [long_buffer+4*LONG_COUNT]
    mov ebp, edi
    mov cx, NO_FLAGS
    call report
    mov si, long_buffer
    mov di, buffer
    mov cx, 1
    o32 lodsd
    mov ebx, esi
    mov cx, NO_FLAGS
    call report
    ret

; Runs of emulated forms longer than one entry of the handler, with
; interrupts enabled and disabled.
chain_cases:
    mov eax, 0
    mov ebx, 10001h
%rep 40
    add eax, ebx
%endrep
    mov cx, ADD_FLAGS
    call report
    cli
    mov eax, 0
%rep 40
    add eax, ebx
%endrep
    sti
    mov cx, ADD_FLAGS
    call report
    ret

; Prefixes in either order; a segment prefix before the operand size.
prefix_cases:
    mov edi, cells
    mov dword [cells], 76543210h
    mov ax, ds
    add ax, 10h
    mov es, ax
    mov dword [cells+100h], 0FEDCBA98h
    db 66h, 67h, 8Bh, 07h           ; mov eax, [edi]
    db 67h, 66h, 8Bh, 1Fh           ; mov ebx, [edi]
    db 26h, 66h, 67h, 8Bh, 0Fh      ; mov ecx, [es:edi]
    db 66h, 26h, 67h, 8Bh, 17h      ; mov edx, [es:edi]
    db 67h, 26h, 66h, 8Bh, 37h      ; mov esi, [es:edi]
    push ds
    pop es
    mov cx, NO_FLAGS
    call report
    ret

; Addresses the 80386 cannot reach in real mode: an offset beyond FFFFh, a
; dword running past FFFFh, the same through SS; and too many prefixes. An 80386 raises INT 0Dh,
; INT 0Ch through SS, with the address of the instruction; DOSBox-X's 80386
; does not check these limits, so the cases run on the 80286 only and print
; "faults" with the vectors raised and each fault's distance from its
; instruction, which the test holds against the 80386's rule.
fault_cases:
    cmp byte [on_286], 0
    jne .run
    ret
.run:
    mov ax, 0
    mov [fault_seen], ax
    mov [fault_ip], ax
    call hook_faults
    mov esi, 00010000h
    mov dword [fault_resume], .after1
.fault1:
    mov eax, [esi]
.after1:
    mov ax, [fault_ip]
    sub ax, .fault1
    mov [fault_distance], ax
    mov edi, 0FFFEh
    mov dword [fault_resume], .after2
.fault2:
    mov ecx, [edi]
.after2:
    mov ax, [fault_ip]
    sub ax, .fault2
    mov [fault_distance+2], ax
    mov ebp, 0FFFFFFF0h
    mov dword [fault_resume], .after3
.fault3:
    mov esi, [ebp]
.after3:
    mov ax, [fault_ip]
    sub ax, .fault3
    mov [fault_distance+4], ax
    mov dword [fault_resume], .after4
.fault4:
    times 15 db 66h                 ; more prefixes than an instruction holds
    nop
.after4:
    mov ax, [fault_ip]
    sub ax, .fault4
    mov [fault_distance+6], ax
    call unhook_faults
    mov di, line
    mov si, msg_faults
.copy:
    lodsb
    stosb
    cmp al, ' '
    jne .copy
    mov ax, [fault_seen]
    call put_hex
    mov si, fault_distance
    mov cx, 4
.distance:
    mov byte [di], ' '
    inc di
    lodsw
    call put_hex
    loop .distance
    mov word [di], 0A0Dh
    mov byte [di+2], '$'
    mov dx, line
    jmp print

hook_faults:
    push es
    push 0
    pop es
    mov eax, [es:0Ch*4]
    mov [old_int0c], eax
    mov eax, [es:0Dh*4]
    mov [old_int0d], eax
    mov word [es:0Ch*4], fault_ss_entry
    mov [es:0Ch*4+2], cs
    mov word [es:0Dh*4], fault_gp_entry
    mov [es:0Dh*4+2], cs
    pop es
    ret
unhook_faults:
    push es
    push 0
    pop es
    mov eax, [old_int0c]
    mov [es:0Ch*4], eax
    mov eax, [old_int0d]
    mov [es:0Dh*4], eax
    pop es
    ret
; The fault's IP goes to fault_ip, the vector into fault_seen (as digits).
fault_ss_entry:
    shl word [cs:fault_seen], 4
    or word [cs:fault_seen], 0Ch
    jmp fault_entry
fault_gp_entry:
    shl word [cs:fault_seen], 4
    or word [cs:fault_seen], 0Dh
fault_entry:
    push bp
    mov bp, sp
    push ax
    mov ax, [bp+2]
    mov [cs:fault_ip], ax
    mov ax, [cs:fault_resume]
    mov [bp+2], ax
    pop ax
    pop bp
    iret

%include "tests/i286tab_x87.inc"

; ----------------------------------------------------------------- report

invalid_opcode:
    mov bp, sp
    push cs
    pop ds
    mov di, msg_invalid_ip
    mov ax, [bp+2]
    call put_hex
    inc di
    mov ax, [bp]
    call put_hex
    mov sp, [cs:dos_sp]
    push cs
    pop ds
    mov dx, msg_invalid
    call print
    cmp byte [on_286], 0
    je .exit
    call i286_remove
.exit:
    call restore_int6
    mov ax, 4C06h
    int 21h

; Prints "EAX ECX EDX EBX ESP EBP ESI EDI FLAGS" of the case, the flags
; masked with CX, in one line.
report:
    pushf
    pop word [flags]
    and [flags], cx
    mov [regs+0], eax
    mov [regs+4], ecx
    mov [regs+8], edx
    mov [regs+12], ebx
    mov [regs+16], esp
    add word [regs+16], 2           ; as before the call
    mov [regs+20], ebp
    mov [regs+24], esi
    mov [regs+28], edi
    pusha
    mov si, regs
    mov di, line
    mov cx, 8
.next:
    mov ax, [si+2]
    call put_hex
    mov ax, [si]
    call put_hex
    mov byte [di], ' '
    inc di
    add si, 4
    loop .next
    mov ax, [flags]
    call put_hex
    mov word [di], 0A0Dh
    mov byte [di+2], '$'
    mov dx, line
    call print
    popa
    ret

print:
    mov ah, 09h
    int 21h
    ret
put_hex:                            ; AX as four hex digits at DI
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
    mov [di], al
    inc di
    pop ax
    loop .digit
    pop cx
    ret

on_286:   db 0
msg_286:  db "80286: handler installed", 13, 10, "$"
msg_done: db "done", 13, 10, "$"
msg_faults: db "faults "
msg_invalid: db "invalid opcode at "
msg_invalid_ip: db "0000:0000", 13, 10, "$"
align 4
flags:    dw 0
dos_sp:   dw 0
dos_int6: dd 0
cur_pair: dw 0
fault_seen: dw 0
fault_ip: dd 0
fault_resume: dd 0
fault_distance: times 4 dw 0
old_int0c: dd 0
old_int0d: dd 0
regs:     times 8 dd 0
mem_a:    dd 0
mem_b:    dd 0
line:     times 80 db 0
cells:    dd 11110000h, 22221111h, 33332222h, 44443333h, 55554444h, 66665555h
          dd 77776666h, 88887777h, 99998888h, 0AAAA9999h
          times 64 dd 0
buffer:   times 16 dd 0
LONG_COUNT equ 600
long_buffer: times LONG_COUNT+1 dd 0
          times 512 db 0
test_stack_top:
