// Saving the screen as a PNG picture.
#pragma once

#include <string>

#include "graphics/graphlib/frame_buffer.h"

namespace graphics {

// Writes the screen as a 640 x 480 RGB picture, colour number 0 shown in the
// background colour, through a new file that replaces `path` only once it is
// complete (see platform/files/replacement_file.h for the paths that are refused). Returns false,
// with the reason in `error`, when the picture cannot be saved; `path` is then as
// it was.
bool save_png(const std::string& path, const FrameBuffer& screen, int background, std::string& error);

}  // namespace graphics
