; The binding's ROM scans (rom_scan_core.inc), called from the compiler's code:
; 32-bit cdecl, arguments from [esp+4], o32 ret. 80286 code but for that return;
; only the lower halves of the registers that the caller keeps are changed, and
; put back.
CPU 286
BITS 16

section .text

%include "rom_scan_core.inc"

; void cpu_rom_checksum(uint16_t segment, uint16_t offset, uint16_t words,
;                       uint32_t* sum): *sum = the checksum of the words.
global cpu_rom_checksum
cpu_rom_checksum:
    push bp
    push bx
    push si
    mov bp, sp                  ; the arguments from [bp + 10] on
    push ds
    mov si, [bp + 14]
    mov cx, [bp + 18]
    mov ds, [bp + 10]
    call rom_checksum_words
    pop ds
    mov bx, [bp + 22]
    mov [bx], ax
    mov [bx + 2], dx
    pop si
    pop bx
    pop bp
    o32 ret

; uint16_t cpu_rom_find(uint16_t segment, uint16_t from, uint16_t last,
;                       const uint8_t* needle, uint16_t length): the first
; offset from `from` on at which the needle lies whole at offsets up to `last`,
; FFFFh at none; last < FFFFh, the needle in the data segment.
global cpu_rom_find
cpu_rom_find:
    push bp
    push bx
    push si
    push di
    mov bp, sp                  ; the arguments from [bp + 12] on
    push es
    mov es, [bp + 12]
    mov di, [bp + 16]
    mov cx, [bp + 20]
    mov si, [bp + 24]
    mov bx, [bp + 28]
    call rom_find
    jnc .found
    mov ax, 0FFFFh
.found:
    pop es
    pop di
    pop si
    pop bx
    pop bp
    o32 ret
