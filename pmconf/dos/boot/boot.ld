/* The round-trip boot image: the boot sector (loaded by the BIOS at 0000:7C00),
   then the program, which the boot sector loads to 1000:0000: its code segment
   (offset 0), then its data segment, laid out as in a DOS .EXE of the runtime
   (runtime/exe.ld), so that the machine binding finds its data as on DOS. */
OUTPUT_FORMAT(binary)
ENTRY(boot_sector)

SECTIONS
{
  .boot 0x7C00 : AT(0) {
    KEEP(*(.boot))
    . = 510;
    SHORT(0xAA55)
  }

  .text 0 : AT(512) {
    KEEP(*(.startup))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_paragraphs = SIZEOF(.text) / 16;

  .data 0 : AT(512 + SIZEOF(.text)) {
    KEEP(*(.analysis_data))
    . = MAX(., 0x10);
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(16);
  }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }

  /* The image is read in whole sectors: the test pads it to the floppy's size. */
  __program_sectors = (SIZEOF(.text) + SIZEOF(.data) + 511) / 512;

  /DISCARD/ : {
    *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*)
  }
}

ASSERT(SIZEOF(.boot) == 512, "the boot sector is not 512 bytes")
ASSERT(SIZEOF(.init_array) == 0, "static objects with constructors are not supported")
ASSERT(SIZEOF(.text) <= 0x10000, "the code does not fit into its 64 KB segment")
ASSERT(__bss_end <= 0xC000, "the data do not fit into their 64 KB segment")
