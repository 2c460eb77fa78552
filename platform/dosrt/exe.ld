/* A small-model DOS .EXE: a 32-byte MZ header written here, then the code segment
   (CS, offset 0), then the data segment (DS = ES = SS), each up to 64 KB. The data
   segment begins with the .analysis_data section, so that its offset 0 is the
   analysis's data; after the initialised data come the zero-initialised data, the
   heap and, at the top of the 64 KB, the stack. No relocations: the start-up code
   finds the data segment at CS + __code_paragraphs. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

MZ_HEADER_BYTES = 0x20;

SECTIONS
{
  .header 0 : AT(0) {
    SHORT(0x5A4D)                               /* "MZ" */
    SHORT(__file_size % 512)                    /* bytes in the last 512-byte page */
    SHORT((__file_size + 511) / 512)            /* pages, the last one partial */
    SHORT(0)                                    /* relocation entries */
    SHORT(MZ_HEADER_BYTES / 16)                 /* header paragraphs */
    SHORT(__extra_paragraphs)                   /* memory needed beyond the image */
    SHORT(0xFFFF)                               /* memory wanted beyond the image */
    SHORT(__code_paragraphs)                    /* SS, relative to the load segment */
    SHORT(0xFFFC)                               /* SP */
    SHORT(0)                                    /* checksum, not checked by DOS */
    SHORT(_start)                               /* IP */
    SHORT(0)                                    /* CS, relative to the load segment */
    SHORT(0x1C)                                 /* relocation table offset */
    SHORT(0)                                    /* overlay number */
    LONG(0)
  }

  .text 0 : AT(MZ_HEADER_BYTES) {
    KEEP(*(.startup))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_paragraphs = SIZEOF(.text) / 16;

  .data 0 : AT(MZ_HEADER_BYTES + SIZEOF(.text)) {
    KEEP(*(.analysis_data))
    /* Nothing else may sit at offset 0, where it would look like a null pointer. */
    . = MAX(., 0x10);
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(16);
  }
  /* Objects whose constructors would have to run before main: the runtime has
     no start-up hook for them, so none may exist. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }

  __file_size = MZ_HEADER_BYTES + SIZEOF(.text) + SIZEOF(.data);
  __extra_paragraphs = (0x10000 - SIZEOF(.data)) / 16;

  /DISCARD/ : {
    *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*)
  }
}

ASSERT(SIZEOF(.init_array) == 0, "static objects with constructors are not supported by the DOS runtime")
ASSERT(SIZEOF(.text) <= 0x10000, "the code does not fit into its 64 KB segment")
/* Leave room above the data for the heap and for the stack at the top. */
ASSERT(__bss_end <= 0xC000, "the data do not fit into their 64 KB segment")
