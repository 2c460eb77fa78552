; Instructions whose forms the tests of dos_instruction_forms know: some that an
; 80286 runs, some that it lacks, bytes under a data symbol, and a stretch of
; symbols that stands for 80286 code with its tables.
BITS 16
section .text
global routine
routine:
    mov ax, bx                  ; 80286
    lgdt [bx]                   ; 80286 (0Fh 01h)
    mov eax, ebx                ; o32 89/r reg, twice
    mov ecx, edx
    mov ax, [ebx]               ; a32 8B/r mem
    db 66h, 67h, 8Bh, 03h       ; o32 a32 8B/r mem, in both prefix orders
    db 67h, 66h, 8Bh, 03h
    movzx ax, bl                ; 0FB6/r reg
    shl eax, 3                  ; o32 C1/4 reg
    push fs                     ; 0FA0
    ret
global message
message:
    db "of gifts"               ; 66h, 67h as text: no code
global stretch_start
stretch_start:
    db 0Fh, 54h, 0Fh            ; a table's bytes: 0FB54/r mem andps
stretch_table:
    db 66h, 89h, 0C0h           ; o32 89/r reg mov, a third one
global stretch_end
stretch_end:
    ret
