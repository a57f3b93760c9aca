// The What story's last page drawn by the engine's painter against bare SDL calls drawing the same
// textures, a capture of it in a window with its PNG encoding against the encoding alone, a save of
// it as the Do section's save tap does it, and the memory a whole story run takes.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "bench_clock.h"
#include "capture.h"
#include "offscreen.h"
#include "tablet.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace {

// A headless app world on a tablet of 1024 x 768 pixels, launched as start-up launches it.
class World {
 public:
  // `headless` false: the engine of a windowed run (SDL's dummy video driver unless another is set).
  explicit World(bool headless = true) : engine_(options(headless)) {
    app::resetData();
    app::configureLaunch(engine_);
    app::setStageMetrics(engine_.stage());
    app::buildSharedSheets();
    app::installScenes();
  }
  eng::Engine& e() { return engine_; }
  eng::Node find(const std::string& name) { return find(e().scenes().viewOf(e().scenes().current()), name); }

 private:
  static eng::EngineOptions options(bool headless) {
    return bench::tabletOptions((std::filesystem::temp_directory_path() / "pb-bench-docs").string(), headless);
  }
  static eng::Node find(eng::Group g, const std::string& name) {
    for (int i = 0; i < g.count(); ++i) {
      eng::Node c = g.child(i);
      if (c.name() == name) return c;
      if (c.kind() == eng::NodeKind::Group)
        if (eng::Node inner = find(eng::Group(c.shared()), name)) return inner;
    }
    return {};
  }
  eng::Engine engine_;
};

using bench::Offscreen;

// One textured rectangle of a frame, as bare SDL draws it.
struct Quad {
  SDL_Texture* texture;
  SDL_Rect src;
  SDL_FRect dst;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;  // as made from its picture: blending only with alpha
};

SDL_FRect toPixels(const eng::StageMetrics& s, eng::Point a, eng::Point b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return SDL_FRect{s.offsetX + x0 * s.scaleX, s.offsetY + y0 * s.scaleY, std::fabs(b.x - a.x) * s.scaleX,
                   std::fabs(b.y - a.y) * s.scaleY};
}

// The quads of every visible picture and drawn sprite frame of the group, bottom first, with
// textures of their own made from the same decoded pictures.
void collect(eng::Group g, const eng::StageMetrics& stage, SDL_Renderer* r, std::vector<Quad>& out,
             std::vector<SDL_Texture*>& made) {
  eng::Images& images = eng::engine().images();
  auto texture = [&](const std::string& path) -> SDL_Texture* {
    SDL_Surface* s = images.take(path);
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    made.push_back(t);
    return t;
  };
  for (int i = 0; i < g.count(); ++i) {
    eng::Node n = g.child(i);
    if (!n.visible()) continue;
    if (n.kind() == eng::NodeKind::Group) {
      collect(eng::Group(n.shared()), stage, r, out, made);
    } else if (n.kind() == eng::NodeKind::Picture) {
      eng::Picture p(n.shared());
      const eng::Size size = images.size(p.path());
      out.push_back({texture(p.path()), SDL_Rect{0, 0, size.width, size.height},
                     toPixels(stage, p.localToContent({0, 0}), p.localToContent({p.width(), p.height()}))});
    } else if (n.kind() == eng::NodeKind::Sprite) {
      eng::Sprite s(n.shared());
      const eng::SheetFrame& f = s.sheet()->frames[std::size_t(s.sheetFrame() - 1)];
      if (f.blank()) continue;
      const eng::Rect d = f.drawn();
      out.push_back({texture(s.sheet()->image), SDL_Rect{f.x, f.y, f.width, f.height},
                     toPixels(stage, s.localToContent({d.x, d.y}), s.localToContent({d.right(), d.bottom()}))});
    }
  }
}

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The peak memory of a whole story run, from the character choice to the last page and home, with a
// frame painted every 100 ms of virtual time as a window would, and the most picture memory the screen
// holds at once. Runs first, so that the peak is the run's own.
void WhatStoryRunMemory(benchmark::State& state) {
  for (auto _ : state) {
    const double before = peakRssMb();
    World w;
    eng::Engine& e = w.e();
    Offscreen screen(e.stage());
    eng::Painter painter(screen.renderer, e.images(), e.fonts());
    std::size_t keptMax = 0;  // the most picture memory the screen held at once
    auto run = [&](eng::Ms ms) {
      for (eng::Ms t = 0; t < ms; t += 100) {
        e.advance(100);
        painter.draw(e.display(), e.stage());
        SDL_RenderFlush(screen.renderer);
        keptMax = std::max(keptMax, painter.textureBytes());
        painter.keepOnly(e.display(), {});  // as a window does once a scene has gone
        painter.freeRetired(1e9);
      }
    };
    e.start([] { app::switchToScene("select"); });
    run(500);
    eng::Node girl = w.find("select_girl");
    if (girl) e.tap(girl.x(), girl.y());
    run(90000);  // through the story to the punch game
    for (eng::Point p : {eng::Point{500, 600}, {475, 325}, {683, 255}, {265, 250}}) {
      e.tap(p.x, p.y);
      run(1000);
    }
    if (eng::Node next = w.find("next")) {
      eng::Sprite arrow(next.shared());
      const eng::Rect d = arrow.drawnRect();
      const eng::Point c = arrow.localToContent({d.x + d.width / 2, d.y + d.height / 2});
      e.tap(c.x, c.y);
    }
    run(25000);  // the last page to the end of its pop layers
    e.tap(60, 70);
    run(2000);
    state.counters["last_scene_is_menu"] = e.scenes().displayName(e.scenes().current()) == "menu";
    state.counters["errors"] = e.trace().errors();
    state.counters["decoded_MB"] = double(e.images().decodedBytes()) / (1024.0 * 1024.0);  // all decoding done
    state.counters["kept_pictures_max_MB"] = double(keptMax) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_rss_before_MB"] = before;
  }
}
BENCHMARK(WhatStoryRunMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// A frame of the last page (background, the child, five pop layers, the animated home button) on a
// 1024 x 768 software renderer: the engine's painter walking the display tree, against bare SDL calls
// copying the same textures to the same places. Iteration time is the painter's; the counters give
// both in ms and their ratio.
void WhatSevenFrame(benchmark::State& state) {
  World w;
  eng::Engine& e = w.e();
  app::data.charName = "girl";
  e.start([] { app::switchToScene("whatSeven"); });
  e.advance(8000);  // every pop layer is drawn by now
  Offscreen screen(e.stage());
  if (!screen.renderer) {
    state.SkipWithError("no software renderer");
    return;
  }
  eng::Painter painter(screen.renderer, e.images(), e.fonts());
  std::vector<Quad> quads;
  std::vector<SDL_Texture*> made;
  collect(e.scenes().viewOf(e.scenes().current()), e.stage(), screen.renderer, quads, made);
  painter.draw(e.display(), e.stage());  // textures made once, before timing
  SDL_RenderFlush(screen.renderer);

  using Clock = std::chrono::steady_clock;
  double painterSeconds = 0, bareSeconds = 0;
  for (Quad& q : quads)
    if (q.texture) SDL_GetTextureBlendMode(q.texture, &q.mode);
  auto bare = [&](bool blendAll) {
    SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
    SDL_RenderClear(screen.renderer);
    for (const Quad& q : quads) {
      SDL_SetTextureBlendMode(q.texture, blendAll ? SDL_BLENDMODE_BLEND : q.mode);
      SDL_RenderCopyF(screen.renderer, q.texture, &q.src, &q.dst);
    }
    SDL_RenderFlush(screen.renderer);
  };
  // The painter blends every texture, opaque ones too (the background); the third pass draws the
  // bare quads that way as well, to tell that cost apart.
  double bareBlendSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    painter.draw(e.display(), e.stage());
    SDL_RenderFlush(screen.renderer);
    const auto t1 = Clock::now();
    bare(false);
    const auto t2 = Clock::now();
    bare(true);
    const auto t3 = Clock::now();
    const double p = std::chrono::duration<double>(t1 - t0).count();
    painterSeconds += p;
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    bareBlendSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(p);
  }
  const double n = double(state.iterations());
  state.counters["painter_ms"] = painterSeconds / n * 1000;
  state.counters["bare_sdl_ms"] = bareSeconds / n * 1000;
  state.counters["bare_sdl_blend_all_ms"] = bareBlendSeconds / n * 1000;
  state.counters["ratio"] = bareSeconds > 0 ? painterSeconds / bareSeconds : 0;
  state.counters["ratio_blend_all"] = bareBlendSeconds > 0 ? painterSeconds / bareBlendSeconds : 0;
  state.counters["quads"] = double(quads.size());
  for (SDL_Texture* t : made)
    if (t) SDL_DestroyTexture(t);
}
BENCHMARK(WhatSevenFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// A capture of the last page's 1024 x 768 content area in a window, as a save does, with its PNG
// encoding, beside the encoding alone of the same pixels: the capture draws with the textures the
// window holds, decoding nothing.
void WhatSevenCaptureInAWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  World w(false);
  eng::Engine& e = w.e();
  if (!e.openWindow()) {
    state.SkipWithError("no window");
    return;
  }
  app::data.charName = "girl";
  e.start([] { app::switchToScene("whatSeven"); });
  e.advance(8000);  // every pop layer is drawn by now, in real time
  const std::size_t decoded = e.images().decodedCount();
  bench::captureBesidePng(state, e, {0, 0, 1024, 768}, "capture_over_png");
  state.counters["decoded_by_captures"] = double(e.images().decodedCount() - decoded);
  e.closeWindow();
}
BENCHMARK(WhatSevenCaptureInAWindow)->Unit(benchmark::kMillisecond);

// The Do section's save as its tap does it, in a window on the iPad screen, of the last story page
// (the heaviest page to draw): a capture of the content area copied to the photo library, then
// written as "photo.png". The iteration time is the tap's work on the main thread (wall time);
// `written_after_ms` is how long the saving thread then took to encode and write the files. The
// photo library goes into a home folder of the benchmark's own.
void SaveInAWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("pb-bench-home-" + std::to_string(::getpid()));
  const char* oldHome = std::getenv("HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keptHome = oldHome ? oldHome : "", keptConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  {
    World w(false);
    eng::Engine& e = w.e();
    if (!e.openWindow()) {
      state.SkipWithError("no window");
    } else {
      app::data.charName = "girl";
      e.start([] { app::switchToScene("whatSeven"); });
      e.advance(8000);  // every pop layer is drawn by now, in real time
      using Clock = std::chrono::steady_clock;
      double cpuSeconds = 0, writtenSeconds = 0;
      bool saved = true;
      for (auto _ : state) {
        const double cpu0 = bench::threadCpuSeconds();
        const auto t0 = Clock::now();
        eng::Image shot = e.capture({0, 0, 1024, 768}, true);
        saved = e.savePng(shot, "photo.png") && saved;
        const auto t1 = Clock::now();
        cpuSeconds += bench::threadCpuSeconds() - cpu0;
        e.finishSaving();
        writtenSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        saved = saved && e.trace().errors() == 0 && !e.trace().lines().empty() &&
                e.trace().lines().back().text == "file write photo.png";
        e.trace().clear();
      }
      const double n = double(state.iterations());
      state.counters["tap_cpu_ms"] = cpuSeconds / n * 1000;
      state.counters["written_after_ms"] = writtenSeconds / n * 1000;
      state.counters["saved"] = saved;
      e.closeWindow();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  if (oldHome) setenv("HOME", keptHome.c_str(), 1); else unsetenv("HOME");
  if (oldConfig) setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}
BENCHMARK(SaveInAWindow)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
