// The picture of a build without libpng: asking for one is an error that says so,
// and the file named is not touched.
#include "graphics/graphlib/png_file.h"

namespace graphics {

bool save_png(const std::string&, const FrameBuffer&, int, std::string& error)
{
    error = "this build has no PNG output (libpng was not found)";
    return false;
}

}  // namespace graphics
