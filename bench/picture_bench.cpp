// The scroll view and screen capture: one frame of a scroll view holding a 3000-unit page of
// pictures, drawn by the engine's painter beside the bare SDL calls that draw the same visible
// textures; and a capture of the whole content area with its PNG encoding, beside the bare
// encoding of the same pixels.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "offscreen.h"
#include "capture.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace fs = std::filesystem;

namespace {

struct Bench {
  fs::path docs = fs::temp_directory_path() / ("pb-bench-picture-" + std::to_string(::getpid()));
  std::unique_ptr<eng::Engine> e;
  Bench() {
    std::error_code ec;
    fs::create_directories(docs, ec);
    eng::EngineOptions o;
    o.headless = true;
    o.resources = PB_RESOURCES_DIR;
    o.documents = docs.string();
    e = std::make_unique<eng::Engine>(o);  // the large tablet: 1024 x 768 pixels
  }
  ~Bench() {
    e.reset();
    std::error_code ec;
    fs::remove_all(docs, ec);
  }
};

// A parents'-page-like page: a background and a page of 3000 units of pictures (bands, buttons,
// tabs) in a full-screen scroll view, scrolled to its middle.
struct Page {
  const char* path;
  float w, h;  // 0: natural size
};
const Page kItems[] = {
    {"assets/background.jpg", 1024, 416}, {"assets/homebtn.png", 0, 0}, {"assets/articleback.png", 0, 0},
    {"assets/bodyguard.png", 300, 400},   {"assets/background.jpg", 1024, 513}, {"assets/homebtn.png", 0, 0},
    {"assets/articleback.png", 0, 0},     {"assets/bodyguard.png", 300, 400},   {"assets/background.jpg", 1024, 381},
};

eng::ScrollView buildPage(eng::Engine& e) {
  eng::Display& d = e.display();
  eng::Picture back = d.picture(eng::Group(), "assets/background.jpg", 1024, 768);
  back.setAnchor(0, 0);
  eng::ScrollView view = e.scrollView(eng::Group(), {0, 0, 1024, 768, 50, 100});
  float y = 0;
  while (y < 3000) {
    for (const Page& p : kItems) {
      eng::Picture pic = p.w > 0 ? d.picture(view, p.path, p.w, p.h) : d.picture(view, p.path);
      pic.setAnchor(0.5f, 0);
      pic.setPosition(512, y);
      y += pic.height() + 20;
      if (y >= 3000) break;
    }
  }
  view.scrollTo(1200);
  return view;
}

struct Quad {
  std::string image;
  SDL_Rect src;
  SDL_FRect dst;
};

void ScrollViewFrame(benchmark::State& state) {
  Bench b;
  eng::Engine& e = *b.e;
  eng::ScrollView view = buildPage(e);
  const eng::StageMetrics& stage = e.stage();
  bench::Offscreen screen(stage);
  SDL_Renderer* r = screen.renderer;
  if (!r) {
    state.SkipWithError("no software renderer");
    return;
  }
  {
    // What is visible: the background and the page's pictures that reach into the viewport.
    std::vector<Quad> quads;
    auto quadOf = [&](eng::Picture p) {
      eng::Rect bnd = p.contentBounds();
      eng::Size s = e.images().size(p.path());
      quads.push_back({p.path(), SDL_Rect{0, 0, s.width, s.height}, SDL_FRect{bnd.x, bnd.y, bnd.width, bnd.height}});
    };
    quadOf(eng::Picture(e.display().stage().child(1).shared()));
    eng::Group page = view.page();
    int onPage = page.count();
    for (int i = 0; i < onPage; ++i) {
      eng::Rect bnd = page.child(i).contentBounds();
      if (bnd.bottom() > 0 && bnd.top() < 768) quadOf(eng::Picture(page.child(i).shared()));
    }
    std::map<std::string, SDL_Texture*> textures;
    for (const Quad& q : quads) {
      if (textures.count(q.image)) continue;
      SDL_Surface* s = e.images().take(q.image);
      textures[q.image] = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
      if (s) SDL_FreeSurface(s);
    }
    eng::Painter painter(r, e.images(), e.fonts());
    const SDL_Rect clip{0, 0, 1024, 768};
    auto bare = [&] {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
      SDL_RenderSetClipRect(r, &clip);
      for (const Quad& q : quads) SDL_RenderCopyF(r, textures[q.image], &q.src, &q.dst);
      SDL_RenderSetClipRect(r, nullptr);
      SDL_RenderPresent(r);
    };
    auto engine = [&] {
      painter.draw(e.display(), stage);
      SDL_RenderPresent(r);
    };
    engine();
    bare();
    bench::sideBySide(state, "engine_ms", engine, "bare_sdl_ms", bare, "engine_over_bare");
    state.counters["page_items"] = double(onPage);
    state.counters["visible_quads"] = double(quads.size());
    for (auto& [image, t] : textures)
      if (t) SDL_DestroyTexture(t);
  }
}
BENCHMARK(ScrollViewFrame)->Unit(benchmark::kMillisecond);

// A capture of the content area (1024 x 768) of the same page with its PNG encoding, as a save
// does, beside the encoding alone of the captured pixels.
void CaptureWithPng(benchmark::State& state) {
  Bench b;
  eng::Engine& e = *b.e;
  buildPage(e);
  bench::captureBesidePng(state, e, {0, 0, 1024, 768}, "");
}
BENCHMARK(CaptureWithPng)->Unit(benchmark::kMillisecond);

}  // namespace
