// The key wait on DOS: the console's, in graphics mode as in text mode (a key
// from the keyboard, or the next character of a redirected standard input).
#include "common/console.h"
#include "graphics/graphlib/display.h"

namespace graphics::display {

int wait_key(bool) { return exercises::wait_key(); }

}  // namespace graphics::display
