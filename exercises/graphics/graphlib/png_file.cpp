// PNG output through libpng.
#include "graphics/graphlib/png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "graphics/graphlib/palette.h"
#include "platform/files/replacement_file.h"

namespace graphics {

namespace {

// Owns libpng's two write structures, so save_png frees them on each way out, a failed write
// included. The info pointer is passed only once it has been created.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// A failed write says only "Write Error"; the system's reason, taken at once, says why.
void report_png_error(png_structp png, png_const_charp message)
{
    const int system_error = errno;
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = system_error != 0 && std::strcmp(message, "Write Error") == 0 ? std::strerror(system_error) : message;
    // libpng requires that an error handler does not return. The jump lands at the setjmp in
    // write_picture, and the message is stored first because control never comes back here.
    png_longjmp(png, 1);
}

// libpng's errors longjmp back here; nothing in this frame changes after setjmp.
bool write_picture(png_structp png, png_infop info, std::FILE* file, png_bytepp rows)
{
    // Set before the first call that can fail. The buffers and the writer belong to the caller, so
    // the jump skips no destructor.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, screen_width, screen_height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool save_png(const std::string& path, const FrameBuffer& screen, int background, std::string& error)
{
    platform::ReplacementFile file;
    if (file.open(path, error) != platform::TargetStatus::usable) return false;

    // Three bytes a pixel, 1920 a row, so row 1 starts at byte 1920. `rows` points into this
    // buffer, which must not be resized before the write ends.
    std::vector<png_byte> rgb(static_cast<std::size_t>(screen_width) * screen_height * 3);
    std::vector<png_bytep> rows(screen_height);
    for (int y = 0; y < screen_height; ++y) {
        png_bytep row = &rgb[static_cast<std::size_t>(y) * screen_width * 3];
        rows[y] = row;
        for (int x = 0; x < screen_width; ++x) {
            std::uint8_t index = screen.at(x, y);
            // Only number 0 is swapped: with background 17 it takes palette entry 1.
            const Rgb& c = palette[index == 0 ? colour_index(background) : index];
            row[x * 3] = c.r;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.b;
        }
    }

    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, report_png_error, nullptr);
    if (writer.png) writer.info = png_create_info_struct(writer.png);
    bool ok = writer.png && writer.info;
    if (!ok) error = "out of memory";
    // Cleared so that a stale value from an earlier call is not reported as the reason for a write
    // error.
    errno = 0;
    ok = ok && write_picture(writer.png, writer.info, file.stream(), rows.data());
    // Only a complete picture replaces what the path holds; otherwise the new file goes.
    return ok && file.commit(error);
}

}  // namespace graphics
