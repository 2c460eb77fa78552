// The BIOS ROM's contents and its Touchdown latch.
#include "simpc/bios_rom.h"

#include <cstring>

#include "simpc/regular_file.h"

namespace simpc {

namespace {

constexpr uint16_t id_text_offset = 0xE010;
constexpr uint16_t vectra_signature = 0x00F8;  // "HP"
constexpr uint16_t vectra_kind = 0x0063;
constexpr uint16_t date_offset = 0xFFF5;
constexpr uint16_t model_offset = 0xFFFE;
constexpr uint16_t checksum_offset = 0xFFFF;
constexpr uint8_t cli_opcode = 0xFA, sti_opcode = 0xFB, iret_opcode = 0xCF;
constexpr size_t max_image_bytes = 16u << 20;

// The ROM reads that switch a Touchdown ROM's reset jump, as words.
constexpr uint16_t touchdown_sequence[4] = {0x8000, 0xE000, 0x8000, 0xE000};

}  // namespace

BiosRom::BiosRom(const RomProfile& rom, const RestartProfile& restart)
    : touchdown_(restart.touchdown), touchdown_segment_(restart.touchdown_segment)
{
    if (rom.image.empty())
        build(rom);
    else
        load_image(rom.image);
}

void BiosRom::build(const RomProfile& rom)
{
    // Filler that is never printable text, so that only the identification
    // text answers a search of the ROM; the seed makes every ROM's checksum its own.
    uint32_t x = rom.seed * 2654435761u + 0x9E3779B9u;
    for (uint8_t& b : bytes_) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (x & 0x700) == 0 ? 0x00 : static_cast<uint8_t>(0x80 | (x & 0x7F));
    }
    bytes_[id_text_offset - 1] = 0;
    std::memcpy(&bytes_[id_text_offset], rom.id_text.data(), rom.id_text.size());
    bytes_[id_text_offset + rom.id_text.size()] = 0;
    if (rom.vectra_kind) {
        bytes_[vectra_signature] = 'H';
        bytes_[vectra_signature + 1] = 'P';
        bytes_[vectra_kind] = *rom.vectra_kind;
    }
    bytes_[BiosRom::timer_handler] = sti_opcode;
    bytes_[BiosRom::dummy_iret] = iret_opcode;
    if (rom.reset_segment == 0xF000) bytes_[rom.reset_offset] = cli_opcode;  // the start of the power-on code
    bytes_[reset_vector] = far_jump_opcode;
    bytes_[reset_vector + 1] = static_cast<uint8_t>(rom.reset_offset);
    bytes_[reset_vector + 2] = static_cast<uint8_t>(rom.reset_offset >> 8);
    bytes_[reset_vector + 3] = static_cast<uint8_t>(rom.reset_segment);
    bytes_[reset_vector + 4] = static_cast<uint8_t>(rom.reset_segment >> 8);
    std::memset(&bytes_[date_offset], 0, model_offset - date_offset);
    std::memcpy(&bytes_[date_offset], rom.date.data(), rom.date.size());
    bytes_[model_offset] = rom.model;
    uint8_t sum = 0;
    for (size_t i = 0; i < checksum_offset; ++i) sum = static_cast<uint8_t>(sum + bytes_[i]);
    bytes_[checksum_offset] = static_cast<uint8_t>(-sum);
}

// The last 64 KB of the image stand at F0000h; a shorter image stands at the top.
void BiosRom::load_image(const std::string& path)
{
    const std::string field = "field 'rom.image' (" + path + "): ";
    std::string image;
    switch (read_regular_file(path, max_image_bytes, image)) {
    case FileRead::read: break;
    case FileRead::cannot_open: throw ProfileError(field + "cannot open the ROM image");
    case FileRead::not_regular: throw ProfileError(field + "not a regular file, not a ROM image");
    case FileRead::too_large: throw ProfileError(field + "larger than 16 MB, not a ROM image");
    case FileRead::cannot_read: throw ProfileError(field + "cannot read the ROM image");
    }
    if (image.empty()) throw ProfileError(field + "the ROM image is empty");
    size_t take = image.size() < size ? image.size() : size;
    bytes_.fill(0xFF);
    std::memcpy(&bytes_[size - take], image.data() + image.size() - take, take);
}

void BiosRom::watch(uint16_t offset)
{
    if (offset == touchdown_sequence[step_]) {
        last_read_ = offset;
        if (++step_ == 4) {
            redirected_ = true;
            step_ = 0;
        }
        return;
    }
    if (step_ > 0 && offset == static_cast<uint16_t>(last_read_ + 1)) return;  // the high byte of that word
    step_ = offset == touchdown_sequence[0] ? 1 : 0;
    last_read_ = offset;
}

}  // namespace simpc
