// Helpers of the graphics tests: a scratch folder, the call log read back, PNG pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

namespace graphics_test {

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "graphics-test.XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One line of the call log: the call's name and its words after it.
struct Call {
    std::string name;
    std::vector<std::string> args;

    long arg(std::size_t i) const { return std::stol(args.at(i)); }
};

inline std::vector<Call> read_calls(const std::string& path)
{
    std::vector<Call> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Call call;
        words >> call.name;
        for (std::string w; words >> w;) call.args.push_back(w);
        calls.push_back(call);
    }
    return calls;
}

inline std::vector<Call> calls_named(const std::vector<Call>& calls, const std::string& name)
{
    std::vector<Call> picked;
    for (const Call& c : calls)
        if (c.name == name) picked.push_back(c);
    return picked;
}

inline std::vector<std::string> call_names(const std::vector<Call>& calls)
{
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.name);
    return names;
}

// A PNG picture read back as 8-bit RGB.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t at(int x, int y) const
    {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
};

inline bool read_png(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// A binary portable pixmap (the DOS build's screen file) read back as 8-bit RGB:
// "P6", width, height and 255 as blank-separated numbers, one blank, the pixels.
inline bool read_ppm(const std::string& bytes, Picture& picture)
{
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> picture.width >> picture.height >> maxval) || magic != "P6" || maxval != 255) return false;
    if (in.get() != '\n') return false;
    const std::size_t size = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    picture.rgb.resize(size);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size && in.peek() == std::char_traits<char>::eof();
}

// Colours of the palette as the picture and the window show them.
constexpr std::uint32_t rgb_black = 0x000000, rgb_blue = 0x0000AA, rgb_green = 0x00AA00, rgb_cyan = 0x00AAAA,
                        kRgbRed = 0xAA0000, kRgbYellow = 0xFFFF55, kRgbWhite = 0xFFFFFF;

}  // namespace graphics_test
