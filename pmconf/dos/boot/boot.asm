; The boot image of the round-trip check (layout in boot.ld): a boot sector that
; loads the program behind it from the floppy to 1000:0000 and jumps there, the
; program's start-up (segments as the DOS start-up sets them: DS = ES = SS, the
; data segment behind the code, the stack at its top). Messages go to port E9h,
; which the emulator copies to its output; the trips' own routines are in
; trips.asm.
BITS 16

extern boot_main
extern __bss_start
extern __bss_end
extern __code_paragraphs
extern __program_sectors

LOAD_SEGMENT       equ 1000h
SECTORS_PER_TRACK  equ 18          ; a 1.44 MB floppy
HEADS              equ 2
SECTOR_PARAGRAPHS  equ 512 / 16
DEBUG_PORT         equ 0E9h

; ---- the boot sector, at 0000:7C00 --------------------------------------------
section .boot progbits alloc exec

global boot_sector
boot_sector:
    cli
    xor ax, ax
    mov ds, ax
    mov ss, ax
    mov sp, 7C00h
    sti
    cld
    mov [boot_drive], dl
    mov ax, LOAD_SEGMENT
    mov es, ax
    mov word [next_sector], 1       ; logical sector 1 follows the boot sector
.load:
    cmp word [next_sector], __program_sectors
    ja .loaded
    mov ax, [next_sector]
    xor dx, dx
    mov bx, SECTORS_PER_TRACK
    div bx                          ; AX = track, DX = sector in the track
    mov cl, dl
    inc cl                          ; sectors count from 1
    xor dx, dx
    mov bx, HEADS
    div bx                          ; AX = cylinder, DX = head
    mov ch, al
    mov dh, dl
    mov dl, [boot_drive]
    xor bx, bx
    mov byte [tries], 3
.read:
    mov ax, 0201h                   ; read one sector to ES:0
    int 13h
    jnc .read_done
    xor ah, ah                      ; reset the drive and try again
    int 13h
    dec byte [tries]
    jnz .read
    mov si, disk_error
    jmp boot_fail
.read_done:
    mov ax, es
    add ax, SECTOR_PARAGRAPHS
    mov es, ax
    inc word [next_sector]
    jmp .load
.loaded:
    jmp LOAD_SEGMENT:0

boot_fail:
    lodsb
    test al, al
    jz .halt
    out DEBUG_PORT, al
    jmp boot_fail
.halt:
    cli
    hlt
    jmp .halt

disk_error:  db "boot: disk read error", 10, 0
boot_drive:  db 0
tries:       db 0
next_sector: dw 0

; ---- the program's start-up, at offset 0 of its code segment ----------------------
section .startup progbits alloc exec

global _start
_start:
    cli
    mov ax, cs
    mov [cs:program_code_segment], ax
    add ax, __code_paragraphs
    mov [cs:program_data_segment], ax
    mov ss, ax
    mov esp, 0FFFCh                 ; 32-bit stack pointer, upper half zero
    mov ds, ax
    mov es, ax
    cld
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb
    xor ebp, ebp
    push word 0                     ; high half of the 32-bit return address
    call boot_main                  ; never returns
.halt:
    cli
    hlt
    jmp .halt

; Where the binding's continuations and interrupt handlers find the segments.
global program_code_segment
global program_data_segment
program_code_segment: dw 0
program_data_segment: dw 0
