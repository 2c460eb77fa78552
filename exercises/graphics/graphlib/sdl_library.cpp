// Loading SDL with dlopen.
#include "graphics/graphlib/sdl_library.h"

#include <dlfcn.h>

namespace graphics {

namespace {

// The library's name for programs built against SDL 2 (its ABI name).
constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";

void* handle = nullptr;

bool load(SdlLibrary& sdl)
{
    // Never closed: SDL keeps threads and handlers of its own until the process ends.
    handle = ::dlopen(sdl_library_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool complete = true;
#define GRAPHICS_SDL_RESOLVE(name)                                                                                     \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(::dlsym(handle, #name));                                           \
    complete = complete && sdl.name != nullptr;
    GRAPHICS_SDL_FUNCTIONS(GRAPHICS_SDL_RESOLVE)
#undef GRAPHICS_SDL_RESOLVE
    return complete;
}

}  // namespace

const SdlLibrary* sdl_library()
{
    static SdlLibrary sdl;
    static const bool loaded = load(sdl);
    return loaded ? &sdl : nullptr;
}

void* sdl_function(const char* name) { return sdl_library() ? ::dlsym(handle, name) : nullptr; }

}  // namespace graphics
