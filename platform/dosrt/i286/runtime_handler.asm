; The 80286 handler (handler.asm) as a unit of a DOS program's link: the
; start-up (crt0.asm) installs it on an 80286 and removes it at the program's
; end.
BITS 16
global i286_install
global i286_remove
%include "handler.asm"
