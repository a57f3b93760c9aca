// The windowed run: an SDL window showing the stage, the mouse as one finger, the clock
// following real time.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "../engine.h"
#include "../render.h"

namespace eng {

int Engine::runWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "picturebook: cannot open a window: %s (is there a display? set DISPLAY)\n", SDL_GetError());
    return 1;
  }
  // Without a display SDL falls back to a driver that shows nothing; unless that driver was asked
  // for, say there is no display rather than run unseen.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && !(asked && *asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "picturebook: cannot open a window: there is no display (set DISPLAY, or use --headless)\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 1;
  }
  // Fit the device's screen on this display: the window shows it scaled.
  int screenW = stage_.screenWidth, screenH = stage_.screenHeight;
  float windowScale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    windowScale = std::min({1.f, 0.9f * float(usable.w) / float(screenW), 0.9f * float(usable.h) / float(screenH)});
  int winW = std::max(1, int(std::lround(float(screenW) * windowScale)));
  int winH = std::max(1, int(std::lround(float(screenH) * windowScale)));
  SDL_Window* window = SDL_CreateWindow("picturebook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "picturebook: cannot open a window: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "picturebook: cannot draw in the window: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 1;
  }
  int outW = winW, outH = winH;
  SDL_GetRendererOutputSize(renderer, &outW, &outH);
  float pixelScale = float(outW) / float(screenW);
  float mouseScale = float(winW) / float(screenW);  // window coordinates per screen pixel

  auto toContent = [&](int wx, int wy) {
    float sx = float(wx) / mouseScale, sy = float(wy) / mouseScale;
    return Point{(sx - stage_.offsetX) / stage_.scaleX, (sy - stage_.offsetY) / stage_.scaleY};
  };

  {
    Painter painter(renderer, *images_, *fonts_);
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 t0 = SDL_GetPerformanceCounter();
    const Ms start = now();
    const double frameMs = 1000.0 / std::max(1, launch_.fps);
    quit_ = false;
    while (!quit_) {
      Uint64 frameStart = SDL_GetPerformanceCounter();
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
          case SDL_QUIT:
            quit_ = true;
            break;
          case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT) {
              Point p = toContent(ev.button.x, ev.button.y);
              input_->pointerDown(p.x, p.y);
            }
            break;
          case SDL_MOUSEMOTION:
            if (ev.motion.state & SDL_BUTTON_LMASK) {
              Point p = toContent(ev.motion.x, ev.motion.y);
              input_->pointerMove(p.x, p.y);
            }
            break;
          case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT) {
              Point p = toContent(ev.button.x, ev.button.y);
              input_->pointerUp(p.x, p.y);
            }
            break;
          case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_->pointerCancel();
            break;
          default:
            break;
        }
      }
      audio_->poll();
      Ms real = start + Ms((SDL_GetPerformanceCounter() - t0) * 1000 / freq);
      loop_.advanceTo(real);
      audio_->flush();
      transitions_.update();
      painter.draw(*display_, stage_, pixelScale);
      SDL_RenderPresent(renderer);
      double spent = double(SDL_GetPerformanceCounter() - frameStart) * 1000.0 / double(freq);
      if (spent < frameMs) SDL_Delay(Uint32(frameMs - spent));
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  keepModulesMapped();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return 0;
}

}  // namespace eng
