// The windowed run: an SDL window showing the stage, the mouse as one finger, the clock
// following real time.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "../engine.h"
#include "../render.h"

namespace eng {

namespace {

// Whether an OpenGL renderer runs on the CPU (Mesa's llvmpipe and friends). SDL's own software
// renderer is several times cheaper than a software GL stack for what the app draws.
bool softwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  std::string s(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "lavapipe"})
    if (s.find(soft) != std::string::npos) return true;
  return false;
}

SDL_Renderer* makeRenderer(SDL_Window* window) {
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (r && softwareGl(r)) {
    SDL_DestroyRenderer(r);
    r = nullptr;
  }
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return r;
}

// A fingerprint of what the screen shows: every visible object with its transform, alpha, look
// and current frame. Equal fingerprints draw equal frames, so an unchanged one needs no drawing.
std::uint64_t frameSignature(const Display& display) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  Ms now = display.now();
  display.walk([&](const detail::NodeImpl& n, const Affine& m, float alpha) {
    const void* id = &n;
    mix(&id, sizeof id);
    mix(&m, sizeof m);
    mix(&alpha, sizeof alpha);
    mix(&n.width, sizeof n.width);
    mix(&n.height, sizeof n.height);
    mix(&n.color, sizeof n.color);
    mix(n.path.data(), n.path.size());
    mix(n.text.data(), n.text.size());
    if (n.kind == NodeKind::Sprite) {
      const SheetFrame* f = detail::currentFrame(n, now);
      mix(&f, sizeof f);
    }
  });
  return h;
}

}  // namespace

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
  SDL_Renderer* renderer = makeRenderer(window);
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
    std::uint64_t shown = 0;  // fingerprint of the frame on screen
    bool exposed = true;      // the window needs drawing whatever it shows
    SDL_Event ev;
    bool haveEvent = false;
    while (!quit_) {
      Uint64 frameStart = SDL_GetPerformanceCounter();
      while (haveEvent || SDL_PollEvent(&ev)) {
        haveEvent = false;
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
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                ev.window.event == SDL_WINDOWEVENT_RESTORED)
              exposed = true;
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
      // Draw only when the picture changed; at rest the loop just waits for input or time.
      std::uint64_t sig = frameSignature(*display_);
      if (sig != shown || exposed) {
        painter.draw(*display_, stage_, pixelScale);
        SDL_RenderPresent(renderer);
        shown = sig;
        exposed = false;
      }
      double spent = double(SDL_GetPerformanceCounter() - frameStart) * 1000.0 / double(freq);
      if (spent < frameMs) haveEvent = SDL_WaitEventTimeout(&ev, int(frameMs - spent)) == 1;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return 0;
}

}  // namespace eng
