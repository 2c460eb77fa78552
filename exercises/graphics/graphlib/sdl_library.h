// SDL, loaded when the first window is opened: a program without a display never
// loads it, nor the many libraries that it brings along.
#pragma once

#include <SDL.h>

namespace graphics {

// The SDL functions the window uses (a list that the formatter would break apart).
// clang-format off
#define GRAPHICS_SDL_FUNCTIONS(F)                                                                              \
    F(SDL_SetHint) F(SDL_Init) F(SDL_Quit) F(SDL_GetDesktopDisplayMode) F(SDL_CreateWindow) F(SDL_DestroyWindow) \
    F(SDL_GetWindowSurface) F(SDL_MapRGB) F(SDL_LockSurface) F(SDL_UnlockSurface) F(SDL_UpdateWindowSurface)      \
    F(SDL_PollEvent) F(SDL_EventState)
// clang-format on

// Each member is the SDL function of the same name.
struct SdlLibrary {
#define GRAPHICS_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    GRAPHICS_SDL_FUNCTIONS(GRAPHICS_SDL_MEMBER)
#undef GRAPHICS_SDL_MEMBER
};

// The library, loaded on the first call and kept for the life of the process;
// nullptr when it is not installed or lacks one of the functions.
const SdlLibrary* sdl_library();

// Any other function of the loaded library by its name; nullptr when SDL is not
// loaded or has no such function.
void* sdl_function(const char* name);

}  // namespace graphics
