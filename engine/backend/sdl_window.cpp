// The windowed run: an SDL window showing the stage, the mouse as one finger, the clock
// following real time.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../engine.h"
#include "../render.h"
#include "x11_connection.h"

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
    // The software renderer's picture then goes to the window directly, not through a texture
    // of that same software GL stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  display.walk([&](const detail::NodeImpl& n, const Affine& m, float alpha, const Rect* clip) {
    const void* id = &n;
    mix(&id, sizeof id);
    mix(&m, sizeof m);
    mix(&alpha, sizeof alpha);
    mix(&n.width, sizeof n.width);
    mix(&n.height, sizeof n.height);
    mix(&n.color, sizeof n.color);
    const std::string& file = n.image.path();
    const std::uint64_t memory = n.image.serial();
    mix(file.data(), file.size());
    mix(&memory, sizeof memory);
    if (clip) mix(clip, sizeof *clip);
    mix(n.text.data(), n.text.size());
    if (n.kind == NodeKind::Sprite) {
      const SheetFrame* f = detail::currentFrame(n, now);
      mix(&f, sizeof f);
    }
  });
  return h;
}

// Work a turn may spend making textures, in ms (a turn that spends it all draws its frame in the
// next turn).
constexpr double kMakingBudgetMs = 8;
// A changed frame waits for the pictures it shows while the last one stays on screen, for at
// most this long (ms of real time); then it waits for them with the loop held.
constexpr Ms kMaxHold = 1000;
// The frame log leaves out turns that present nothing and work at most this long (ms).
constexpr double kQuietTurnMs = 2;

// How far a wheel event turned the wheel, in notches, positive away from the user (smooth wheels
// and touchpads give fractions). A flipped event's values already follow the user's
// natural-scrolling setting, as every other page on that desktop does, so they are used as given.
float wheelNotches(const SDL_MouseWheelEvent& wheel) {
#if SDL_VERSION_ATLEAST(2, 0, 18)
  return wheel.preciseY;
#else
  return float(wheel.y);
#endif
}

// Where the pointer was at a wheel event, in window coordinates.
void wheelPoint(const SDL_MouseWheelEvent& wheel, int& x, int& y) {
#if SDL_VERSION_ATLEAST(2, 26, 0)
  x = wheel.mouseX;
  y = wheel.mouseY;
#else
  (void)wheel;
  SDL_GetMouseState(&x, &y);
#endif
}

// The keys the engine's pop-ups answer; a held key's repeats are not presses.
std::optional<Key> keyOf(const SDL_KeyboardEvent& e) {
  if (e.repeat) return std::nullopt;
  switch (e.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
      return Key::Escape;
    default:
      return std::nullopt;
  }
}

double msSince(Uint64 start, Uint64 freq) { return double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(freq); }

}  // namespace

// The open window and what its turns share.
struct Engine::Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Painter> painter;
  float pixelScale = 1;
  float mouseScale = 1;  // window coordinates per screen pixel
  Uint64 freq = 1;
  Uint64 t0 = 0;
  Ms start = 0;
  double frameMs = 1000.0 / 60;
  std::uint64_t shown = 0;  // fingerprint of the frame on screen
  bool exposed = true;      // the window needs drawing whatever it shows
  Ms holdStart = -1;        // when a changed frame began waiting for its pictures
  SDL_Event pending{};
  bool havePending = false;
  // The frame log: when the main thread last stopped waiting (what it did since, script commands
  // between turns included, is the next turn's work), and the tap and scene shows since the last
  // frame.
  Uint64 workSince = 0;
  Uint64 lastTap = 0;  // 0: no tap since the last scene show
  bool tapped = false;  // a tap since the last line
  struct Shown {
    std::string name;
    Uint64 tap = 0;  // the tap that led to it, 0 for none
    Uint64 at = 0;   // when it was shown
  };
  std::vector<Shown> shows;
  // This turn's parts, in ms: input and script commands, moving the clock (timers, handlers, scene
  // switches, releases), drawing and presenting; when its frame was presented (0: none) and how
  // long that frame had waited for its pictures.
  struct Turn {
    double input = 0, clock = 0, draw = 0;
    Uint64 presentedAt = 0;
    Ms held = 0;
  } turn;
  Ms clock(Uint64 counter) const { return start + Ms((counter - t0) * 1000 / freq); }
  std::unique_ptr<DisplayConnectionWatch> connection;  // a lost display ends the run cleanly
};

void Engine::WindowDeleter::operator()(Window* w) const { delete w; }

bool Engine::openWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "picturebook: cannot open a window: %s (is there a display? set DISPLAY)\n", SDL_GetError());
    return false;
  }
  // Without a display SDL falls back to a driver that shows nothing; unless that driver was asked
  // for, say there is no display rather than run unseen.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && !(asked && *asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "picturebook: cannot open a window: there is no display (set DISPLAY, or use --headless)\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  // Fit the device's screen on this display: the window shows it scaled.
  int screenW = stage_.screenWidth, screenH = stage_.screenHeight;
  float windowScale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    windowScale = std::min({1.f, 0.9f * float(usable.w) / float(screenW), 0.9f * float(usable.h) / float(screenH)});
  int winW = std::max(1, int(std::lround(float(screenW) * windowScale)));
  int winH = std::max(1, int(std::lround(float(screenH) * windowScale)));
  std::unique_ptr<Window, WindowDeleter> w(new Window);
  w->window = SDL_CreateWindow("picturebook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window) {
    std::fprintf(stderr, "picturebook: cannot open a window: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  w->renderer = makeRenderer(w->window);
  if (!w->renderer) {
    std::fprintf(stderr, "picturebook: cannot draw in the window: %s\n", SDL_GetError());
    SDL_DestroyWindow(w->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  int outW = winW, outH = winH;
  SDL_GetRendererOutputSize(w->renderer, &outW, &outH);
  w->pixelScale = float(outW) / float(screenW);
  w->mouseScale = float(winW) / float(screenW);
  w->painter = std::make_unique<Painter>(w->renderer, *images_, *fonts_, decoder_.get());
  w->freq = SDL_GetPerformanceFrequency();
  w->t0 = SDL_GetPerformanceCounter();
  w->workSince = w->t0;
  w->start = now();
  w->frameMs = 1000.0 / std::max(1, launch_.fps);
  w->connection = std::make_unique<DisplayConnectionWatch>(w->window);
  window_ = std::move(w);
  quit_ = false;
  return true;
}

Painter* Engine::livePainter() const { return window_ ? window_->painter.get() : nullptr; }

std::size_t Engine::textureBytes() const { return window_ ? window_->painter->textureBytes() : 0; }

void Engine::prefetch(const std::string& path) {
  if (!decoder_) return;
  if (window_)
    window_->painter->prefetch(path);
  else if (const std::string& file = images_->drawnFile(path); images_->usable(file))
    decoder_->request(file);
}

void Engine::prefetchPictures(const std::vector<std::string>& paths, const std::shared_ptr<Owner>& holder) {
  if (!decoder_) return;
  if (holder)
    held_.emplace_back(holder, paths);
  else
    ahead_.insert(paths.begin(), paths.end());
  for (const std::string& path : paths) prefetch(path);
}

std::vector<std::string> Engine::picturesAhead() {
  std::erase_if(held_, [](const auto& h) { return h.first.expired(); });
  std::vector<std::string> paths(ahead_.begin(), ahead_.end());
  for (const auto& [holder, held] : held_) paths.insert(paths.end(), held.begin(), held.end());
  return paths;
}

bool Engine::pictureAhead(const std::string& path) {
  if (!decoder_) return false;
  if (window_) return window_->painter->holds(path);
  return decoder_->pending(images_->drawnFile(path));
}

void Engine::closeWindow() {
  if (!window_) return;
  tellSaves(true);
  if (options_.frameLog)
    std::fprintf(stderr, "picturebook: decoded %zu pictures, %.1f MiB, in %.0f ms of decoding\n", images_->decodedCount(),
                 double(images_->decodedBytes()) / (1024.0 * 1024.0), images_->decodeMs());
  if (!displayLost_ && !window_->connection->beginClosing()) {
    std::fputs(kLostDisplayMessage, stderr);
    displayLost_ = true;
  }
  if (displayLost_) {
    // A display that went away answers nothing, and SDL would wait for its answers for ever while
    // taking the window down: the window, its renderer and textures stay as they are, reachable,
    // until the process ends.
    static auto* const abandoned = new std::vector<Window*>;
    abandoned->push_back(window_.release());
    return;
  }
  window_->painter.reset();
  SDL_DestroyRenderer(window_->renderer);
  SDL_DestroyWindow(window_->window);
  // Watched until the display is closed.
  std::unique_ptr<DisplayConnectionWatch> connection = std::move(window_->connection);
  window_.reset();
  keepModulesMapped();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Engine::noteTapForFrameLog() {
  if (!window_ || !options_.frameLog) return;
  window_->lastTap = SDL_GetPerformanceCounter();
  window_->tapped = true;
}

void Engine::noteShowForFrameLog(const std::string& name) {
  if (!window_ || !options_.frameLog) return;
  window_->shows.push_back({name, window_->lastTap, SDL_GetPerformanceCounter()});
  window_->lastTap = 0;
}

void Engine::logTurn(std::uint64_t end) {
  Window& w = *window_;
  const Window::Turn& t = w.turn;
  const Uint64 presentedAt = t.presentedAt;
  const bool presented = presentedAt != 0;
  const double work = double(end - w.workSince) * 1000.0 / double(w.freq);
  const double making = w.painter->makingMs();
  // A turn that presents nothing and does next to nothing is not worth a line.
  if (!presented && !w.tapped && work <= kQuietTurnMs) return;
  std::fprintf(options_.frameLog, "%lld %.2f %lld %.2f %.2f %.2f %.2f %s%s",
               static_cast<long long>(w.clock(presented ? presentedAt : end)), work, static_cast<long long>(t.held),
               t.input, t.clock, t.draw, making, presented ? "frame" : "turn", w.tapped ? " tap" : "");
  w.tapped = false;
  if (presented) {
    auto ms = [&](Uint64 since) { return static_cast<long long>((presentedAt - since) * 1000 / w.freq); };
    for (const Window::Shown& s : w.shows) {
      if (s.tap)
        std::fprintf(options_.frameLog, " show %s %lld %lld", s.name.c_str(), ms(s.tap), ms(s.at));
      else
        std::fprintf(options_.frameLog, " show %s - %lld", s.name.c_str(), ms(s.at));
    }
    w.shows.clear();
  }
  std::fputc('\n', options_.frameLog);
}

void Engine::windowTurn(Ms until) {
  Window& w = *window_;
  Uint64 turnStart = SDL_GetPerformanceCounter();
  auto toContent = [&](int wx, int wy) {
    float sx = float(wx) / w.mouseScale, sy = float(wy) / w.mouseScale;
    return Point{(sx - stage_.offsetX) / stage_.scaleX, (sy - stage_.offsetY) / stage_.scaleY};
  };
  SDL_Event& ev = w.pending;
  while (w.havePending || SDL_PollEvent(&ev)) {
    w.havePending = false;
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) {
          Point p = toContent(ev.button.x, ev.button.y);
          if (ev.type == SDL_MOUSEBUTTONDOWN)
            input_->pointerDown(p.x, p.y);
          else
            input_->pointerUp(p.x, p.y);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.state & SDL_BUTTON_LMASK) {
          Point p = toContent(ev.motion.x, ev.motion.y);
          input_->pointerMove(p.x, p.y);
        }
        break;
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        wheelPoint(ev.wheel, x, y);
        Point p = toContent(x, y);
        input_->wheel(p.x, p.y, wheelNotches(ev.wheel));
        break;
      }
      case SDL_KEYDOWN:
        if (auto k = keyOf(ev.key)) input_->key(*k);
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_->pointerCancel();
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            ev.window.event == SDL_WINDOWEVENT_RESTORED)
          w.exposed = true;
        break;
      default:
        break;
    }
  }
  if (w.connection->lost() && !displayLost_) {
    std::fputs(kLostDisplayMessage, stderr);
    displayLost_ = true;
    quit_ = true;
    return;
  }
  // A stop (the window closed, a stop signal) ends the run where it finds it: the clock moves no
  // further, and the saves on their way are told as the window closes.
  if (quitRequested()) return;
  tellSaves(false);
  // Input and the script's commands since the last wait.
  w.turn = Window::Turn{};
  w.painter->beginTurn(kMakingBudgetMs);
  w.turn.input = msSince(w.workSince, w.freq);
  const Uint64 clockStart = SDL_GetPerformanceCounter();
  audio_->poll();
  Ms real = w.clock(SDL_GetPerformanceCounter());
  loop_.advanceTo(std::min(real, until));
  audio_->flush();
  transitions_.update();
  // What no object uses any more since a scene went loses its texture.
  if (releaseDue_) {
    std::vector<std::string> kept = liveSheetImages();
    for (std::string& path : picturesAhead()) kept.push_back(std::move(path));
    w.painter->keepOnly(*display_, kept);
    releaseDue_ = false;
  }
  w.turn.clock = msSince(clockStart, w.freq);
  // Draw only when the picture changed; at rest the loop just waits for input or time.
  Ms held = w.holdStart < 0 ? 0 : real - w.holdStart;
  std::uint64_t sig = frameSignature(*display_);
  if (sig != w.shown || w.exposed) {
    // The pictures the frame shows are decoded on the workers meanwhile; what comes in within
    // this frame's time is used, otherwise the last frame stays up a while longer.
    bool ready = w.painter->prepare(*display_);
    if (!ready && w.holdStart < 0) w.holdStart = real;
    held = w.holdStart < 0 ? 0 : real - w.holdStart;
    if (ready || held >= kMaxHold) {
      w.holdStart = -1;
      const Uint64 drawStart = SDL_GetPerformanceCounter();
      w.painter->draw(*display_, stage_, w.pixelScale);
      SDL_RenderPresent(w.renderer);
      w.turn.presentedAt = SDL_GetPerformanceCounter();
      w.turn.draw = double(w.turn.presentedAt - drawStart) * 1000.0 / double(w.freq);
      w.shown = sig;
      w.exposed = false;
    }
  }
  // The time left before the next frame makes textures of pictures decoded ahead, within the
  // turn's budget (a little even when the frame took all its time, so that they keep coming).
  double idle = w.frameMs - msSince(turnStart, w.freq);
  w.painter->upload(std::max(1.0, idle - 2));
  // Then what a scene switch let go of is freed, a little each turn.
  w.painter->freeRetired(w.frameMs - msSince(turnStart, w.freq) - 2);
  w.turn.held = held;
  if (options_.frameLog) logTurn(SDL_GetPerformanceCounter());
  double wait = w.frameMs - msSince(turnStart, w.freq);
  // A script's target time may come before the next frame is due.
  if (until != kForever) wait = std::min(wait, double(until - real));
  if (wait >= 1) {
    // A frame waiting for its pictures is drawn as soon as they are decoded.
    if (w.holdStart >= 0 && decoder_)
      decoder_->waitForAny(wait);
    else
      w.havePending = SDL_WaitEventTimeout(&ev, int(wait)) == 1;
  }
  w.workSince = SDL_GetPerformanceCounter();
}

int Engine::runWindow() {
  if (!window_ && !openWindow()) return 1;
  while (!quitRequested()) {
    windowTurn(kForever);
    // Lines written to a sink need not be kept as well.
    if (options_.traceSink) trace_.clear();
  }
  closeWindow();
  return displayLost_ ? 1 : 0;
}

}  // namespace eng
