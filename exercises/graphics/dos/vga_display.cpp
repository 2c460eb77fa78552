// The screen on DOS: the VGA in mode 12h, set and left through the BIOS's video
// services, drawn through its ports and planes (vga_mode12h.h); GRAPHICS_PPM
// saves what it shows as a screen file (screen_file.h).
#include <stdio.h>
#include <stdlib.h>

#include "graphics/dos/vga_bus.h"
#include "graphics/graphlib/display.h"
#include "graphics/graphlib/screen_file.h"
#include "graphics/graphlib/vga_mode12h.h"
#include "platform/dosrt/dos.h"
#include "platform/dosrt/pair_replacement.h"

namespace graphics::display {

namespace {

// INT 10h, the BIOS's video services: AX of each function used.
constexpr uint8_t video_services = 0x10;
enum class Video : uint16_t {
    set_mode = 0x0000,              // AL: the mode
    get_mode = 0x0F00,              // out AL: the mode (bit 7: memory was not cleared)
    set_palette_register = 0x1000,  // BL: attribute palette register, BH: its value
    get_palette_register = 0x1007,  // BL: register; out BH: its value
    get_colour_register = 0x1015,   // BX: colour table entry; out DH red, CH green, CL blue (0 to 63)
};
constexpr uint8_t mode_640x480x16 = 0x12;

uint32_t video_call(Video function, uint32_t bx = 0, DosRegs* out = nullptr)
{
    DosRegs r = {};
    r.eax = static_cast<uint16_t>(function);
    r.ebx = bx;
    dos_int(video_services, &r);
    if (out) *out = r;
    return r.eax;
}
uint32_t video_call(Video function, uint8_t al)
{
    return video_call(static_cast<Video>(static_cast<uint16_t>(function) | al));
}

struct Vga {
    vga::DosVgaBus bus;
    vga::Mode12hScreen<vga::DosVgaBus> screen{bus};
    bool on = false;
    uint8_t text_mode = 0x03;
    uint8_t palette_registers[16] = {};  // as the mode set leaves them: colour i shows entry i's light
};

Vga& vga_state()
{
    static Vga the_vga;
    return the_vga;
}

uint8_t palette_register(uint8_t index)
{
    DosRegs r;
    video_call(Video::get_palette_register, index, &r);
    return static_cast<uint8_t>(r.ebx >> 8);
}

// The light of each colour number as the adapter shows it now.
void shown_colours(Rgb* shown)
{
    for (uint8_t i = 0; i < 16; ++i) {
        DosRegs r;
        video_call(Video::get_colour_register, palette_register(i), &r);
        shown[i] = Rgb{screen_file::eight_bit_level(static_cast<uint8_t>(r.edx >> 8 & 0x3F)),
                       screen_file::eight_bit_level(static_cast<uint8_t>(r.ecx >> 8 & 0x3F)),
                       screen_file::eight_bit_level(static_cast<uint8_t>(r.ecx & 0x3F))};
    }
}

const char* dos_reason(int negated_error)
{
    switch (static_cast<dos::Error>(-negated_error)) {
    case dos::Error::file_not_found: return "file not found";
    case dos::Error::path_not_found: return "path not found";
    case dos::Error::too_many_open_files: return "too many open files";
    case dos::Error::access_denied: return "access denied";
    }
    static char text[24];
    snprintf(text, sizeof text, "DOS error %d", -negated_error);
    return text;
}

bool is_device(const char* path)
{
    int handle = dos::open(path, dos::Access::read);
    if (handle < 0) return false;
    uint16_t info = 0;
    bool device = dos::device_info(handle, info) && (info & dos::device_is_character);
    dos::close(handle);
    return device;
}

// The screen into `handle`, row by row.
const char* write_screen(int handle, Vga& v)
{
    static uint8_t colours[screen_width];
    static uint8_t rgb[screen_file::row_size];
    Rgb shown[16];
    shown_colours(shown);
    if (dos::write(handle, screen_file::header, screen_file::header_size) != int{screen_file::header_size})
        return "the disk is full";
    for (int y = 0; y < screen_height; ++y) {
        v.screen.read_row(y, colours);
        screen_file::encode_row(colours, shown, rgb);
        int written = dos::write(handle, rgb, screen_file::row_size);
        if (written < 0) return dos_reason(written);
        if (written != int{screen_file::row_size}) return "the disk is full";
    }
    return nullptr;
}

// Writes the screen under a name that was not there and puts it in the old
// file's place once it is complete (platform/dosrt/pair_replacement.h); null, or
// the reason it could not be saved (the old file is then as it was, and the new
// one gone).
const char* save_screen(const char* path, Vga& v)
{
    if (is_device(path)) return "it is a device, not a file";
    static dos::PairReplacement pair;
    dos::recover_pair(path);
    const int handle = dos::begin_pair(path, pair);
    if (handle == dos::no_free_name) return "no room for a temporary name";
    if (handle < 0) return dos_reason(handle);
    const char* reason = write_screen(handle, v);
    if (int closed = dos::close(handle); !reason && closed < 0) reason = dos_reason(closed);
    if (reason) {
        dos::abandon_pair(pair);
        return reason;
    }
    if (int placed = dos::commit_pair(pair); placed < 0) return dos_reason(placed);
    return nullptr;
}

}  // namespace

PixelSink& enter()
{
    Vga& v = vga_state();
    if (!v.on) v.text_mode = static_cast<uint8_t>(video_call(Video::get_mode) & 0x7F);
    video_call(Video::set_mode, mode_640x480x16);
    for (uint8_t i = 0; i < 16; ++i) v.palette_registers[i] = palette_register(i);
    v.screen.start();
    v.on = true;
    return v.screen;
}

void show_background(uint8_t colour)
{
    Vga& v = vga_state();
    video_call(Video::set_palette_register, uint32_t{v.palette_registers[colour & 0x0F]} << 8);
}

void drawn() {}

PictureOutcome leave(uint8_t)
{
    Vga& v = vga_state();
    PictureOutcome outcome;
    if (const char* path = getenv("GRAPHICS_PPM"); path && *path) {
        outcome.path = path;
        outcome.reason = save_screen(path, v);
    }
    v.screen.stop();
    video_call(Video::set_mode, v.text_mode);
    v.on = false;
    return outcome;
}

}  // namespace graphics::display
