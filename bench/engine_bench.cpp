// One hour of virtual time with 20 sprites playing and 100 timers, headless.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/engine.h"

using namespace eng;

namespace {

SheetRef makeSheet(int frames) {
  ImageSheet s;
  s.name = "bench";
  s.canvasWidth = 1024;
  s.canvasHeight = 768;
  for (int i = 0; i < frames; ++i) {
    SheetFrame f;
    f.x = i * 10;
    f.width = 10;
    f.height = 10;
    f.trimmed = true;
    f.sourceX = i;
    f.sourceY = i;
    f.sourceWidth = 1024;
    f.sourceHeight = 768;
    s.frames.push_back(f);
  }
  return std::make_shared<const ImageSheet>(s);
}

void HourOfSpritesAndTimers(benchmark::State& state) {
  auto docs = std::filesystem::temp_directory_path() / "pb-bench-docs";
  for (auto _ : state) {
    EngineOptions o;
    o.headless = true;
    o.documents = docs.string();
    o.resources = PB_RESOURCES_DIR;
    Engine e(o);
    auto sheet = makeSheet(36);
    std::vector<Sprite> sprites;
    for (int i = 0; i < 20; ++i) {
      // Half loop for ever, half play one pass and start again at their end.
      Sprite sp = e.display().sprite(Group(), sheet, Sequence{"s", 1, 36, 1500, i % 2 ? 0 : 1});
      sp.onEnded([sp]() mutable { sp.play(); });
      sp.play();
      sprites.push_back(sp);
    }
    std::function<void(int)> arm = [&](int i) { e.timers().after(100 + i * 9, [&, i] { arm(i); }); };
    for (int i = 0; i < 100; ++i) arm(i);
    long frames = 0;
    // Driven as a window would be: one step a display frame, reading every sprite's frame.
    for (Ms t = 0; t < 3600 * 1000; t += 16) {
      e.advance(16);
      for (auto& sp : sprites) frames += sp.frame();
    }
    benchmark::DoNotOptimize(frames);
    state.counters["events"] = double(e.loop().delivered());
  }
}
BENCHMARK(HourOfSpritesAndTimers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
