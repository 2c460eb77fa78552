; Start-up of a DOS .EXE of the runtime (layout in exe.ld): checks for an 80386
; with instructions that an 8086 runs too, sets DS = ES = SS to the data segment
; with the stack at its top, gives the rest of DOS's memory back, clears the
; zero-initialised data, copies the command tail, sets up the coprocessor, and
; calls crt_start with a 32-bit return address (the compiler's code returns
; with o32 ret).
;
; Assembled with RUNS_ON_80286 defined (a program built to run on an 80286), it
; takes an 80286 too: there it installs the invalid-opcode handler (i286/) that
; carries out the compiler's 80386 instructions, and points the PSP's terminate
; address at i286_terminate, which DOS reaches on every way out of the program
; (function 4Ch, a Ctrl-C or Ctrl-Break that ends it, a critical-error abort)
; and which takes the handler out again. Everything up to the call of
; crt_start is 80286 code on that path.
BITS 16

extern crt_start
extern __bss_start
extern __bss_end
extern __code_paragraphs
%ifdef RUNS_ON_80286
extern i286_install
extern i286_remove
%endif

; FLAGS bits 12-15: always set on an 8086, always clear in real mode on an 80286,
; writable (IOPL, NT) on an 80386 and later.
FLAGS_HIGH_NIBBLE  equ 0F000h
FLAGS_IOPL_NT      equ 07000h
; PSP word at offset 2: first segment beyond the memory DOS gave the program.
PSP_MEMORY_TOP     equ 2
PSP_COMMAND_TAIL   equ 80h
; PSP doubleword at offset 0Ah: where DOS continues once the program has ended
; (the parent's return address); DOS also copies it into vector 22h then.
PSP_TERMINATE      equ 0Ah
VECTOR_22H         equ 22h * 4
SEGMENT_PARAGRAPHS equ 1000h

section .startup progbits alloc exec

; The ends of a start-up that cannot go on, ahead of _start (the header names
; its address), so that the processor check reaches them by short jumps: the
; near conditional jumps are 80386 instructions. Everything up to the call of
; crt_start is 80286 code, the processor check 8086 code.
CPU 8086
startup_too_old:
    push cx
    popf
    mov dx, msg_cpu
    jmp startup_fail
startup_no_memory:
    mov dx, msg_memory
startup_fail:
    mov ah, 09h
    int 21h
    mov ax, 4C01h
    int 21h
startup_halt:
    hlt
    jmp startup_halt

global _start
_start:
    push cs
    pop ds                      ; the messages below are in the code segment
    pushf
    pop ax
    mov cx, ax                  ; the flags as found, restored below
    and ax, 0FFFh
    push ax
    popf
    pushf
    pop ax
    and ax, FLAGS_HIGH_NIBBLE
    cmp ax, FLAGS_HIGH_NIBBLE
    je startup_too_old          ; 8086 or 8088
    mov ax, cx
    or ax, FLAGS_IOPL_NT
    push ax
    popf
    pushf
    pop ax
    ; In virtual-8086 mode (under a memory manager) these bits may refuse to
    ; change, but then the flags as found already show the IOPL: an 80286 in
    ; real mode always stores zeros there.
    or ax, cx
    test ax, FLAGS_IOPL_NT
%ifdef RUNS_ON_80286
    jnz .processor_known
    mov byte [cs:program_on_80286], 1
.processor_known:
%else
    jz startup_too_old          ; 80286
%endif
    push cx
    popf
CPU 286

    ; ES still holds the PSP.
    mov ax, cs
    mov [cs:program_code_segment], ax
    add ax, __code_paragraphs
    mov [cs:program_data_segment], ax
    mov [cs:program_psp_segment], es
    mov bx, ax
    add bx, SEGMENT_PARAGRAPHS
    jc startup_no_memory
    cmp [es:PSP_MEMORY_TOP], bx
    jb startup_no_memory
    sub bx, [cs:program_psp_segment]
    mov ah, 4Ah                 ; keep only PSP, code and the 64 KB data segment
    int 21h

    cli
    mov ax, [cs:program_data_segment]
    mov ss, ax
%ifdef RUNS_ON_80286
    cmp byte [cs:program_on_80286], 0
    je .stack_386
    mov sp, 0FFFCh              ; the handler holds the upper half of ESP, zero
    jmp .stack_set
.stack_386:
%endif
CPU 386
    mov esp, 0FFFCh             ; 32-bit stack pointer, upper half zero
CPU 286
.stack_set:
    sti
    mov ds, ax
    mov es, ax
    cld
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb

    mov di, command_tail
    mov si, PSP_COMMAND_TAIL
    mov cx, 128
    push ds
    mov ds, [cs:program_psp_segment]
    rep movsb
    pop ds

%ifdef RUNS_ON_80286
    cmp byte [cs:program_on_80286], 0
    je .frame_386
    call install_handler
    xor bp, bp                  ; the upper half of EBP is the handler's zero
    jmp .frame_set
.frame_386:
%endif
CPU 386
    xor ebp, ebp
CPU 286
.frame_set:
    call setup_coprocessor
    push word 0                 ; high half of the 32-bit return address
    call crt_start              ; never returns
    jmp startup_halt

; Finds the coprocessor (FNINIT and FNSTSW store a zero status where one
; answers; without one the word keeps its pattern) and makes it round every
; result to double, to nearest, with its exceptions masked: the floating-point
; results of a Linux build. Here rather than in the compiler's code, whose
; 32-bit addressing of the status would make an 80286 hand the check to the
; handler.
setup_coprocessor:
    mov word [cs:coprocessor_status], 5A5Ah
    fninit
    fnstsw [cs:coprocessor_status]
    cmp byte [cs:coprocessor_status], 0
    jne .none
    fldcw [cs:double_nearest_masked]
    ret
.none:
%ifdef NEEDS_COPROCESSOR
    ; A program that computes with floats would go on with whatever the
    ; missing coprocessor's instructions leave: it ends here instead (on an
    ; 80286 through i286_terminate, which takes the handler out).
    mov dx, msg_coprocessor     ; DS is the data segment, where it lies
    jmp startup_fail
%else
    ret
%endif

coprocessor_status:    dw 0
double_nearest_masked: dw 027Fh

%ifdef RUNS_ON_80286
msg_cpu:    db "This program needs an 80286 or later processor.", 13, 10, "$"
%else
msg_cpu:    db "This program needs an 80386 or later processor.", 13, 10, "$"
%endif
msg_memory: db "Not enough memory for this program.", 13, 10, "$"

; Kept in the code segment, where interrupt handlers and the continuations after
; a processor reset find them whatever DS holds.
global program_code_segment
global program_data_segment
global program_psp_segment
program_code_segment: dw 0
program_data_segment: dw 0
program_psp_segment:  dw 0

%ifdef RUNS_ON_80286
; Installs the handler and takes over the PSP's terminate address, keeping the
; parent's. Both are in place before the first 80386 instruction runs.
install_handler:
    push ax
    push es
    call i286_install
    mov es, [cs:program_psp_segment]
    mov ax, [es:PSP_TERMINATE]
    mov [cs:parent_terminate], ax
    mov ax, [es:PSP_TERMINATE+2]
    mov [cs:parent_terminate+2], ax
    mov word [es:PSP_TERMINATE], i286_terminate
    mov [es:PSP_TERMINATE+2], cs
    pop es
    pop ax
    ret

; DOS jumps here after every end of the program, with the program's memory
; given back but not yet reused (DOS allocates nothing between the two) and
; vectors 22h-24h set from the PSP. Takes the handler out, puts the parent's
; address back into vector 22h (where DOS has just copied ours) and continues
; there with every register and flag as DOS left them.
i286_terminate:
    pushf
    push ax
    push es
    call i286_remove
    xor ax, ax
    mov es, ax
    cli
    mov ax, [cs:parent_terminate]
    mov [es:VECTOR_22H], ax
    mov ax, [cs:parent_terminate+2]
    mov [es:VECTOR_22H+2], ax
    pop es
    pop ax
    popf
    jmp far [cs:parent_terminate]

parent_terminate: dd 0
%endif

; 1 while the program runs on an 80286 through the handler, for the routines
; that have a way of their own there.
global program_on_80286
program_on_80286: db 0

%ifdef NEEDS_COPROCESSOR
; In the data segment: the forms check reads the code segment as code.
section .rodata.startup_messages progbits alloc noexec nowrite
msg_coprocessor: db "This program needs a math coprocessor.", 13, 10, "$"
%endif

section .bss
global command_tail
command_tail: resb 128
