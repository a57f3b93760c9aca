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
    // SDL describes each pixel layout once for all the surfaces in it, makes that description at
    // the first surface and frees it with the last, under a lock of its own. The layouts that
    // pictures are decoded into and converted to are described here and kept for the run, so
    // that no two threads make or free one at the same time.
    for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGBA8888,
                          SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888,
                          SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_INDEX8,
                          SDL_PIXELFORMAT_INDEX4MSB, SDL_PIXELFORMAT_INDEX1MSB})
      (void)SDL_AllocFormat(format);
    // The blitters' features, kept by the first conversion between two 32-bit layouts.
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ABGR8888)) {
      SDL_FreeSurface(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
      SDL_FreeSurface(s);
    }
  });
}

}  // namespace eng
