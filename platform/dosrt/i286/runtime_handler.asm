; The 80286 handler (handler.asm) as a unit of a DOS program's link: the
; start-up (crt0.asm) installs it on an 80286 and removes it at the program's
; end. The two symbols around it tell the forms check (forms.txt) where the
; handler's own 80286 code and data lie.
BITS 16
global i286_install
global i286_remove
global i286_handler_start
global i286_handler_end

section .text
i286_handler_start:
%include "handler.asm"
section .text
i286_handler_end:
