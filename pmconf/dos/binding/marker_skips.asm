; The marker search's skips in 16-bit code (driver/marker_search.cpp,
; skips_to_bang): two instructions a step, where the compiler's code takes
; three; on an 80286, which has no scaled index, a loop of its own in 80286
; code, so that the handler carries out only the call's entry and return.
BITS 16

extern program_on_80286

section .text

; size_t marker_skips_to_bang(const uint8_t* bytes, size_t at, size_t fast_stop,
;                             const uint16_t* by_end):
; at += by_end[bytes[at]] sixteen times in a row while at < fast_stop and
; bytes[at] is no '!' after them; returns at. by_end[c] is at most 14, 0 for
; '!', and every byte up to bytes[fast_stop + 16 x 14] is in the buffer. The
; pointers are offsets in the data segment (DS).
global marker_skips_to_bang
marker_skips_to_bang:
    cmp byte [cs:program_on_80286], 0
    jne skips_on_80286
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    mov esi, [ebp+8]
    mov edx, esi
    add si, [ebp+12]            ; si: bytes + at
    add dx, [ebp+16]            ; dx: bytes + fast_stop
    mov edi, [ebp+20]
    xor ebx, ebx                ; bl takes each byte, the rest stays 0
    cmp si, dx
    jae .done
.group:
%rep 16
    mov bl, [si]
    add si, [edi+ebx*2]
%endrep
    cmp byte [si], '!'
    je .done
    cmp si, dx
    jb .group
.done:
    movzx eax, si
    sub eax, [ebp+8]
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

; The same on an 80286. Only the lower halves of EBX, ESI and EDI change, so
; their upper halves (the handler's) stay as the caller left them.
CPU 286
skips_on_80286:
    push bp
    mov bp, sp
    push bx
    push si
    push di
    mov si, [bp+6]              ; arguments above BP and the 32-bit return address
    mov dx, si
    add si, [bp+10]             ; si: bytes + at
    add dx, [bp+14]             ; dx: bytes + fast_stop
    mov di, [bp+18]
    cmp si, dx
    jae .done
.group:
%rep 16
    mov bl, [si]
    xor bh, bh
    add bx, bx
    add si, [bx+di]
%endrep
    cmp byte [si], '!'
    je .done
    cmp si, dx
    jae .done
    jmp .group                  ; too far back for a short jump
.done:
    mov ax, si
    sub ax, [bp+6]
    pop di
    pop si
    pop bx
    pop bp
CPU 386
    movzx eax, ax
    o32 ret
