; The boot image of the round-trip check (layout in boot.ld): a boot sector that
; loads the program behind it from the floppy to 1000:0000 and jumps there, the
; program's start-up (segments as the DOS start-up sets them: DS = ES = SS, the
; data segment behind the code, the stack at its top), and a call wrapper that
; checks what a round trip must keep. Messages go to port E9h, which the
; emulator copies to its output.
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

section .text

; uint32_t boot_checked_trip(void (*trip)()): calls trip with interrupts enabled
; and marker values in the registers that a call must keep (EBX, ESI, EDI, EBP).
; The low 16 bits of the result say what came back changed: 1 ESP, 2 EBX, 4 ESI,
; 8 EDI, 16 EBP; the high 16 bits are the flags after the trip.
MARK_EBX equ 0B0B1B2B3h
MARK_ESI equ 05A5A1234h
MARK_EDI equ 0D1D2D3D4h
MARK_EBP equ 0E5E6E7E8h

global boot_checked_trip
boot_checked_trip:
    push ebp
    push ebx
    push esi
    push edi
    mov eax, [esp+20]
    mov [trip_esp], esp
    mov ebx, MARK_EBX
    mov esi, MARK_ESI
    mov edi, MARK_EDI
    mov ebp, MARK_EBP
    sti
    call eax
    pushfd
    pop ecx
    xor eax, eax
    cmp esp, [trip_esp]
    je .esp_ok
    or al, 1
    mov esp, [trip_esp]
.esp_ok:
    cmp ebx, MARK_EBX
    je .ebx_ok
    or al, 2
.ebx_ok:
    cmp esi, MARK_ESI
    je .esi_ok
    or al, 4
.esi_ok:
    cmp edi, MARK_EDI
    je .edi_ok
    or al, 8
.edi_ok:
    cmp ebp, MARK_EBP
    je .ebp_ok
    or al, 16
.ebp_ok:
    shl ecx, 16
    or eax, ecx
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

; void boot_kbc_reset_and_resume(uint8_t code): a return as code A makes it,
; but from real mode and through the keyboard controller: the far address of the
; way back into 40:67h, the shutdown code into CMOS register 0Fh, then the
; 8042's reset line (command FEh). Returns when the BIOS restart jumps back,
; with the registers and the stack as they were.
global boot_kbc_reset_and_resume
boot_kbc_reset_and_resume:
    mov cl, [esp+4]
    push ebp
    push ebx
    push esi
    push edi
    cli
    mov [kbc_esp], esp
    push ds
    xor ax, ax
    mov ds, ax
    mov word [467h], .back
    mov [469h], cs
    pop ds
    mov al, 8Fh
    out 70h, al
    jmp short $+2
    mov al, cl
    out 71h, al
.wait:
    in al, 64h
    test al, 02h
    jnz .wait
    mov al, 0FEh
    out 64h, al
.never:
    hlt
    jmp .never
.back:
    cli
    cld
    mov ds, [cs:program_data_segment]
    mov ax, ds
    mov es, ax
    mov ss, ax
    mov esp, [kbc_esp]
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

section .bss
trip_esp: resd 1
kbc_esp:  resd 1
