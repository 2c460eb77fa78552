// A fresh directory per test, removed afterwards, and whole-file helpers.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace pmconf_test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Each name in the folder with what it is: "file:" and its bytes, "link:" and
// the name it holds, "fifo", "device" (a character device) or "other".
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder);

// A kernel file: filler, the marker, a count and these slots (16 bytes each), filler.
std::string kernel_image(size_t filler_before, short count, const std::string& slots, size_t filler_after);

// A 16-byte slot, from the fields that matter to the database.
std::string slot_bytes(unsigned char enable, unsigned char disable, unsigned char shutdown, unsigned checksum);

}  // namespace pmconf_test
