// The built-in machines. Each is an ordinary TOML profile; the fields left out
// keep the defaults of profile.h (an 8 MHz 80286 AT whose BIOS honours the
// shutdown codes 09h and 0Ah, with the 8042 as its only A20 gate).
#include "simpc/catalogue.h"

#include <array>

namespace simpc {

namespace {

// Holds the built-in machines as TOML text and hands them out either whole, as a span over the
// table, or one at a time by name. Nothing here parses the text, so a mistake in a profile shows
// only when that profile is read. The name stands twice, as the lookup key and inside the TOML,
// and the two agree in every entry. Top-level keys such as mhz come before the first bracketed
// table, because TOML would otherwise put them in that table. The at286-cold entry has to write
// codes = [] because leaving the key out would keep the default 09h and 0Ah.
constexpr CatalogueEntry entries[] = {
    {"at286", "80286 AT: codes 9 and A work, A20 through the 8042 (the default)", R"toml(
name = "at286"
description = "80286 AT compatible, 8 MHz"
[rom]
id_text = "Simulated AT BIOS Version 3.10"
seed = 286
)toml"},
    {"at286-9p", "80286 AT whose BIOS unwinds the split frame: only code 9P works", R"toml(
name = "at286-9p"
description = "80286 AT compatible whose BIOS honours only code 9, with the split frame"
mhz = 10
[restart]
codes = [0x09]
code9_unwind = "split"
[rom]
id_text = "Simulated 286 BIOS (split frame) Version 1.2"
seed = 2869
)toml"},
    {"at286-ticks", "80286 AT whose restart enables interrupts: timer ticks get through", R"toml(
name = "at286-ticks"
description = "80286 AT compatible whose restart enables interrupts"
mhz = 12
[restart]
enables_interrupts = true
[rom]
id_text = "Simulated 286 BIOS (interrupts on restart) Version 2.0"
seed = 2861
)toml"},
    {"at286-masks", "80286 AT whose restart rewrites the 8259 masks", R"toml(
name = "at286-masks"
description = "80286 AT compatible whose restart reprograms the 8259 masks"
mhz = 12
[restart]
master_mask = 0xBC
slave_mask = 0xFF
[rom]
id_text = "Simulated 286 BIOS (masks on restart) Version 2.1"
seed = 2862
)toml"},
    {"at386", "80386 AT: the 386 switch, port 92h", R"toml(
name = "at386"
description = "80386 AT compatible, 25 MHz, port 92h"
cpu = "80386"
mhz = 25
extended_kb = 3072
[a20]
port92 = true
[rom]
id_text = "Simulated 386 BIOS Version 4.01"
seed = 386
)toml"},
    {"td386", "80386 Touchdown machine: the reset jump can be redirected", R"toml(
name = "td386"
description = "80386 with the Touchdown reset switch, 20 MHz"
cpu = "80386"
mhz = 20
extended_kb = 3072
[restart]
touchdown = true
[rom]
id_text = "Simulated Touchdown 386 BIOS Version 1.1"
seed = 3861
)toml"},
    {"ps2-286", "PS/2 with an 80286: known machine, settings 3, 3, 2", R"toml(
name = "ps2-286"
description = "PS/2 model with an 80286, 10 MHz"
mhz = 10
ps2 = true
[a20]
port92 = true
[rom]
id_text = "Simulated PS/2 BIOS Version 1.0"
model = 0xFC
seed = 502
)toml"},
    {"ps2-386", "PS/2 with an 80386: known machine, settings 3, 3, 4", R"toml(
name = "ps2-386"
description = "PS/2 model with an 80386, 16 MHz"
cpu = "80386"
mhz = 16
ps2 = true
[a20]
port92 = true
[rom]
id_text = "Simulated PS/2 386 BIOS Version 1.0"
model = 0xF8
seed = 803
)toml"},
    {"vectra-a", "Vectra of the first kind (F0063h = 41h): settings 2, 2, 3 and flag 0008h", R"toml(
name = "vectra-a"
description = "Vectra of the first kind, 80286, 8 MHz"
[rom]
id_text = "Simulated Vectra BIOS Version A.01"
vectra = 0x41
seed = 4101
)toml"},
    {"vectra-b", "Vectra of a later kind (F0063h = 42h): settings 1, 1, 3", R"toml(
name = "vectra-b"
description = "Vectra of a later kind, 80286, 12 MHz"
mhz = 12
[rom]
id_text = "Simulated Vectra BIOS Version B.02"
vectra = 0x42
seed = 4201
)toml"},
    {"pc8086", "8086 processor on an AT-style board: the 8086 refusal", R"toml(
name = "pc8086"
description = "8086-class processor on an AT-style board, 8 MHz"
cpu = "8086"
[rom]
id_text = "Simulated 8086 BIOS Version 1.0"
model = 0xFE
seed = 8086
)toml"},
    {"emm-vcpi", "80386 running an expanded memory manager with VCPI: result 2", R"toml(
name = "emm-vcpi"
description = "80386 with an expanded memory manager that offers VCPI"
cpu = "80386"
mhz = 33
extended_kb = 4096
virtual_8086 = true
expanded_memory = "with_vcpi"
[a20]
port92 = true
[rom]
id_text = "Simulated 386 BIOS Version 4.02"
seed = 3862
)toml"},
    {"emm-novcpi", "80386 whose memory manager has no VCPI, DOS in virtual-8086 mode: result 2", R"toml(
name = "emm-novcpi"
description = "80386 with an expanded memory manager without VCPI (virtual-8086 mode)"
cpu = "80386"
mhz = 33
extended_kb = 4096
virtual_8086 = true
expanded_memory = "without_vcpi"
[a20]
port92 = true
[rom]
id_text = "Simulated 386 BIOS Version 4.03"
seed = 3863
)toml"},
    {"a20-hang", "80286 whose 8042 locks up on an output-port write: methods 2 and 1 hang, port 92h works",
     R"toml(
name = "a20-hang"
description = "80286 whose keyboard controller hangs on an output-port write; port 92h"
mhz = 10
[a20]
port92 = true
[kbc]
after_output_port = "hang"
[rom]
id_text = "Simulated 286 BIOS (fragile 8042) Version 1.0"
seed = 2863
)toml"},
    {"a20-deadkbd", "80286 whose keyboard dies on an output-port write without the FFh pulse: method 2 fails",
     R"toml(
name = "a20-deadkbd"
description = "80286 whose keyboard stops until the 8042 gets the FFh pulse"
mhz = 10
[kbc]
after_output_port = "kill_keyboard_until_pulse"
[rom]
id_text = "Simulated 286 BIOS (pulse 8042) Version 1.0"
seed = 2864
)toml"},
    {"a20-pulse", "80286 whose 8042 applies the output port only after FFh: method 2 fails, method 1 works", R"toml(
name = "a20-pulse"
description = "80286 whose keyboard controller applies the output port after the FFh command"
[kbc]
a20 = "after_pulse"
[rom]
id_text = "Simulated 286 BIOS (late 8042) Version 1.0"
seed = 2865
)toml"},
    {"kbc-stuck", "80286 whose 8042 never takes a byte: the 8042 methods give up, port 92h works", R"toml(
name = "kbc-stuck"
description = "80286 whose keyboard controller never accepts a byte; port 92h"
[a20]
port92 = true
[kbc]
never_accepts = true
[rom]
id_text = "Simulated 286 BIOS (stuck 8042) Version 1.0"
seed = 2866
)toml"},
    {"port-f2", "80286 whose A20 switches only through port F2h: enable method 4, no disable method", R"toml(
name = "port-f2"
description = "80286 whose A20 latch sits behind port F2h"
[a20]
port_f2 = true
[kbc]
a20 = "ignored"
[rom]
id_text = "Simulated 286 BIOS (port F2h) Version 1.0"
seed = 2867
)toml"},
    {"no-a20", "80286 with no working A20 method: result -1", R"toml(
name = "no-a20"
description = "80286 whose A20 line cannot be switched"
[kbc]
a20 = "ignored"
[rom]
id_text = "Simulated 286 BIOS (no A20 gate) Version 1.0"
seed = 2868
)toml"},
    {"at286-cold", "80286 AT whose BIOS honours no shutdown code: every reset method hangs", R"toml(
name = "at286-cold"
description = "80286 AT compatible whose BIOS cold-boots on every reset"
[restart]
codes = []
[rom]
id_text = "Simulated 286 BIOS (cold restart) Version 1.0"
seed = 2870
)toml"},
};

}  // namespace

// The span takes its length from the array, so a new entry is listed with no count to update. It
// views a table that lives as long as the program, so callers may keep the span and the pointers
// in it, and have nothing to free. Iteration follows the order of the table, from at286 first to
// at286-cold last.
std::span<const CatalogueEntry> catalogue() { return entries; }

// Returns a pointer into the table, not a copy, so the caller must not free it and must test it
// for null before use. The match is case-sensitive: at286 is found, AT286 is not. The value of
// default_machine_name has to stay a name in this table, or looking up the default would come back
// null.
const CatalogueEntry* find_catalogue_entry(std::string_view name)
{
    // The string_view comparison takes in the whole length, so at286 does not match at286-9p
    // although it is a prefix, and the argument need not end in a null character. The loop
    // variable is a reference so that &e is the address of the table's own entry; a copy would
    // leave the caller with a pointer to a dead local. The first match wins, so a second entry
    // with the same name could never be found.
    for (const CatalogueEntry& e : entries)
        if (name == e.name) return &e;
    // An unknown name ends here, and so does an empty one, since no entry has an empty name.
    return nullptr;
}

}  // namespace simpc
