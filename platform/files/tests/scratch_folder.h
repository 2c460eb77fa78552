// A fresh folder for one test, removed with everything in it at the end, and
// what it holds read back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace platform_test {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "platform-files.XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each name in the folder with its kind and, for a regular file, its bytes.
inline std::map<std::string, std::string> folder_contents(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string what;
        if (status.type() == fs::file_type::regular)
            what = "file:" + read_file(entry.path().string());
        else if (status.type() == fs::file_type::symlink)
            what = "link:" + fs::read_symlink(entry.path()).string();
        else
            what = "other";
        contents[entry.path().filename().string()] = what;
    }
    return contents;
}

}  // namespace platform_test
