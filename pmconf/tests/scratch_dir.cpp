// Scratch directories, whole-file reads and writes, and kernel file images of the tests.
#include "tests/scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace pmconf_test {

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X's in place, so the pattern must be writable; afterwards it holds
    // the new directory's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "pmconf-test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // With an error code these calls report filesystem errors through it and don't throw; an
    // exception leaving a destructor would end the program.
    std::error_code ignored;
    // Without owner permissions on the directory, remove_all couldn't empty it. Only the top
    // directory is reset.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // symlink_status doesn't follow links, so a link is listed as itself even when its target
        // is gone.
        const fs::file_status status = entry.symlink_status();
        std::string what = "other";
        if (status.type() == fs::file_type::regular) what = "file:" + read_file(entry.path().string());
        if (status.type() == fs::file_type::symlink) what = "link:" + fs::read_symlink(entry.path()).string();
        if (status.type() == fs::file_type::fifo) what = "fifo";
        if (status.type() == fs::file_type::character) what = "device";
        contents[entry.path().filename().string()] = what;
    }
    return contents;
}

std::string read_file(const std::string& path)
{
    // A file that can't be opened reads as "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The slots start at filler_before + 14 + 2, past the marker and the count. count is written as
// given, low byte first, and isn't compared with the size of slots.
std::string kernel_image(size_t filler_before, short count, const std::string& slots, size_t filler_after)
{
    std::string image(filler_before, 'x');
    image += "!!MACHINE_DB!!";
    image += static_cast<char>(count & 0xFF);
    image += static_cast<char>((count >> 8) & 0xFF);
    image += slots;
    image += std::string(filler_after, 'y');
    return image;
}

std::string slot_bytes(unsigned char enable, unsigned char disable, unsigned char shutdown, unsigned checksum)
{
    std::string slot(16, '\0');
    slot[0] = static_cast<char>(enable);
    slot[1] = static_cast<char>(disable);
    slot[2] = static_cast<char>(shutdown);
    // Low byte first at offsets 7 to 10: 12345678h is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) slot[7 + i] = static_cast<char>((checksum >> (8 * i)) & 0xFF);
    return slot;
}

}  // namespace pmconf_test
