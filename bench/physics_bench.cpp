// One virtual minute of a physics world with 4 dragged circles and 4 static boxes, headless,
// driven as a window would be: one advance a display frame, each dragged object moved by its
// finger every frame. The target is well under 50 ms of CPU for the minute.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/engine.h"

using namespace eng;

namespace {

void MinuteOfDraggedCirclesAndBoxes(benchmark::State& state) {
  auto docs = std::filesystem::temp_directory_path() / "pb-bench-docs";
  for (auto _ : state) {
    state.PauseTiming();
    EngineOptions o;
    o.headless = true;
    o.documents = docs.string();
    o.resources = PB_RESOURCES_DIR;
    auto engine = std::make_unique<Engine>(o);
    Engine& e = *engine;
    Physics& w = e.physics();
    w.start();
    w.setGravity(0, 0);
    w.setBounds(Rect{0, 0, 1024, 768});
    long touches = 0;
    std::vector<Box> circles, boxes;
    for (int i = 0; i < 4; ++i) {
      Box b = e.display().rect(Group(), 80, 40);
      b.setPosition(150 + 250 * i, 500);
      w.addStaticBox(b);
      w.onCollision(b, [&](Node, const CollisionEvent& ev) { touches += ev.phase == CollisionPhase::Began; });
      boxes.push_back(b);
      Box c = e.display().rect(Group(), 100, 100);
      c.setPosition(150 + 250 * i, 200);
      w.addCircle(c, 50, BodyOptions{1, 0, 4, 4, false});
      circles.push_back(c);
    }
    state.ResumeTiming();
    for (Ms t = 0; t < 60 * 1000; t += 16) {
      // Each finger sweeps its circle up and down across its box and sideways into its neighbour.
      for (int i = 0; i < 4; ++i) {
        double phase = double(t) / 1000.0 * (1.0 + 0.25 * i);
        circles[i].setPosition(float(150 + 250 * i + 140 * std::sin(phase * 0.7)),
                               float(350 + 200 * std::sin(phase)));
      }
      e.advance(16);
    }
    benchmark::DoNotOptimize(touches);
    state.counters["steps"] = double(w.steps());
    state.counters["began"] = double(touches);
    state.PauseTiming();
    circles.clear();
    boxes.clear();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(MinuteOfDraggedCirclesAndBoxes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
