/* Flat .COM image of the tiny model: DOS loads it at offset 100h of one 64 KB
   segment that holds code, data, the heap and the stack (CS = DS = ES = SS). */
OUTPUT_FORMAT(binary)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata .rodata.*)
  }
  .data : {
    *(.data .data.*)
  }
  /* Objects whose constructors would have to run before main: the runtime has
     no start-up hook for them, so none may exist. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  /DISCARD/ : {
    *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*)
  }
}

ASSERT(SIZEOF(.init_array) == 0, "static objects with constructors are not supported by the DOS runtime")
/* Leave room above the data for the heap and for the stack at the top. */
ASSERT(__bss_end <= 0xE000, "the program does not fit into its 64 KB segment")
