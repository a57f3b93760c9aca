// An offscreen software renderer of the stage's screen size, for frames drawn in benchmarks.
#pragma once

#include <SDL.h>

#include "engine/device.h"

namespace bench {

struct Offscreen {
  explicit Offscreen(const eng::StageMetrics& stage) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, stage.screenWidth, stage.screenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  }
  ~Offscreen() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

}  // namespace bench
