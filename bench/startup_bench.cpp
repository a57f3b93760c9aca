// Start-up and the main menu: the peak memory of a run to the menu, the preparation step (the
// first-run copy and the 42 shared sheets), and one frame of the menu drawn by the engine's painter
// beside the bare SDL calls that draw the same textures.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/data.h"
#include "bench_clock.h"
#include "offscreen.h"
#include "tablet.h"
#include "app/launch.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace fs = std::filesystem;

namespace {

// A documents folder of its own, emptied for every run.
class Documents {
 public:
  Documents() : path_(fs::temp_directory_path() / ("pb-bench-startup-" + std::to_string(::getpid()))) { clear(); }
  ~Documents() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  void clear() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::create_directories(path_, ec);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

eng::EngineOptions ipadOptions(const Documents& docs) { return bench::tabletOptions(docs.path()); }

eng::Ms menuTime(eng::Engine& e) {
  return app::kPreparationDelay + app::kLoadingWait + 1000 + e.audio().length(app::Data::sfxSounds + "splash.mp3");
}

double peakRssMiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// A whole launch, headless, from start-up to the menu's first frame. Registered first, so that the
// peak it reports is not one that a later benchmark of this program raised.
void RunToMenu(benchmark::State& state) {
  Documents docs;
  for (auto _ : state) {
    docs.clear();
    eng::Engine e(ipadOptions(docs));
    app::startUp(e);
    e.advanceTo(menuTime(e));
    if (e.scenes().displayName(e.scenes().current()) != "menu") state.SkipWithError("the menu did not show");
  }
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(RunToMenu)->Unit(benchmark::kMillisecond);

// The work of the 2000 ms timer on a first launch: three files copied, 42 sheets built. Each
// iteration gets a fresh engine (its sheet cache empty) and an empty documents folder.
void PreparationStep(benchmark::State& state) {
  Documents docs;
  std::optional<eng::Engine> e;
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    docs.clear();
    e.emplace(ipadOptions(docs));
    app::configureLaunch(*e);
    app::resetData();
    app::setStageMetrics(e->stage());
    state.ResumeTiming();
    app::prepareRun();
  }
  e.reset();
}
BENCHMARK(PreparationStep)->Unit(benchmark::kMillisecond);

// One textured quad of the menu as the painter draws it, ready for the bare SDL calls.
struct Quad {
  std::string image;
  SDL_Rect src;
  SDL_FRect dst;
  Uint8 alpha;
};

// The quads of the current frame, in draw order, with the same geometry as the painter's.
std::vector<Quad> menuQuads(eng::Engine& e) {
  std::vector<Quad> quads;
  const eng::StageMetrics& stage = e.stage();
  eng::Affine toPixels;
  toPixels.a = stage.scaleX;
  toPixels.d = stage.scaleY;
  toPixels.tx = stage.offsetX;
  toPixels.ty = stage.offsetY;
  const eng::Ms now = e.now();
  auto dstOf = [](const eng::Affine& m, eng::Rect r) {
    const eng::Point p0 = m.apply({r.x, r.y}), p1 = m.apply({r.right(), r.bottom()});
    return SDL_FRect{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x), std::abs(p1.y - p0.y)};
  };
  auto u8 = [](float a) { return Uint8(std::lround(std::clamp(a, 0.f, 1.f) * 255)); };
  e.display().walk([&](const eng::detail::NodeImpl& n, const eng::Affine& world, float alpha, const eng::Rect*) {
    const eng::Affine m = world.then(toPixels);
    if (n.kind == eng::NodeKind::Picture && !n.missing) {
      const eng::Size s = e.images().size(n.image.path());
      quads.push_back(
          {n.image.path(), SDL_Rect{0, 0, s.width, s.height}, dstOf(m, {0, 0, n.width, n.height}), u8(alpha)});
    } else if (n.kind == eng::NodeKind::Sprite && n.sprite.sheet) {
      const eng::SheetFrame* f = eng::detail::currentFrame(n, now);
      if (!f || f->blank()) return;
      quads.push_back(
          {n.sprite.sheet->image, SDL_Rect{f->x, f->y, f->width, f->height}, dstOf(m, f->drawn()), u8(alpha)});
    }
  });
  return quads;
}

// The menu at rest on the large tablet, drawn into a 1024 x 768 software surface: the engine's
// painter (tree walk, transforms, frame lookup, draw calls) against the bare SDL calls for the same
// quads with the same textures. Reported per frame, with their ratio.
void MenuFrame(benchmark::State& state) {
  Documents docs;
  eng::Engine e(ipadOptions(docs));
  app::startUp(e);
  e.advanceTo(menuTime(e) + 1791);  // after the entrance

  const eng::StageMetrics& stage = e.stage();
  bench::Offscreen screen(stage);
  SDL_Renderer* r = screen.renderer;
  if (!r) {
    state.SkipWithError("no software renderer");
    return;
  }
  {
    eng::Painter painter(r, e.images(), e.fonts());
    const std::vector<Quad> quads = menuQuads(e);
    std::map<std::string, SDL_Texture*> textures;
    for (const Quad& q : quads) {
      if (textures.count(q.image)) continue;
      // SDL's own choice of blending: pictures with alpha blend, opaque ones do not.
      SDL_Surface* s = e.images().take(q.image);
      SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
      if (s) SDL_FreeSurface(s);
      textures[q.image] = t;
    }
    auto bare = [&] {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
      for (const Quad& q : quads) {
        SDL_Texture* t = textures[q.image];
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, q.alpha);
        SDL_RenderCopyF(r, t, &q.src, &q.dst);
      }
      SDL_RenderPresent(r);
    };
    auto engine = [&] {
      painter.draw(e.display(), stage);
      SDL_RenderPresent(r);
    };
    engine();  // both texture caches filled before timing
    bare();

    bench::sideBySide(state, "engine_ms", engine, "bare_sdl_ms", bare, "engine_over_bare");
    state.counters["quads"] = double(quads.size());
    for (auto& [image, t] : textures)
      if (t) SDL_DestroyTexture(t);
  }
}
BENCHMARK(MenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
