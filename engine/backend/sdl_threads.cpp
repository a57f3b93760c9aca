#include "sdl_threads.h"

#include <SDL.h>

#include <mutex>

namespace eng {

void settleSdlForThreads() {
  static std::once_flag settled;
  std::call_once(settled, [] {
    // The CPU's features and the SIMD alignment, read by surfaces, fills, blits and converters.
    (void)SDL_HasSSE2();
    // The audio format converters, chosen by the first conversion that is built.
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, 44100, AUDIO_F32SYS, 2, 48000);
    // The blitters' features, kept by the first conversion between two 32-bit layouts.
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ABGR8888)) {
      SDL_FreeSurface(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
      SDL_FreeSurface(s);
    }
  });
}

SharedPixelLayouts::SharedPixelLayouts() {
  for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGBA8888,
                        SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888,
                        SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_INDEX8,
                        SDL_PIXELFORMAT_INDEX4MSB, SDL_PIXELFORMAT_INDEX1MSB})
    if (SDL_PixelFormat* f = SDL_AllocFormat(format)) held_.push_back(f);
}

SharedPixelLayouts::~SharedPixelLayouts() {
  for (SDL_PixelFormat* f : held_) SDL_FreeFormat(f);
}

}  // namespace eng
