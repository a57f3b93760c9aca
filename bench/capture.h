// A capture of a content rectangle with its PNG encoding, as a save does, timed beside the
// encoding alone of the same pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench_clock.h"
#include "engine/engine.h"
#include "engine/png.h"

namespace bench {

// Counters "capture_and_png_ms", "png_only_ms", their ratio under `ratio` when set, and "png_KiB".
inline void captureBesidePng(benchmark::State& state, eng::Engine& e, const eng::Rect& area, const std::string& ratio) {
  eng::Image shot = e.capture(area);
  std::size_t bytes = 0;
  sideBySide(
      state, "capture_and_png_ms",
      [&] {
        eng::Image img = e.capture(area);
        auto png = eng::encodePng(img.width(), img.height(), img.rgba());
        benchmark::DoNotOptimize(png.data());
        bytes = png.size();
        e.trace().clear();
      },
      "png_only_ms",
      [&] {
        auto png = eng::encodePng(shot.width(), shot.height(), shot.rgba());
        benchmark::DoNotOptimize(png.data());
      },
      ratio);
  state.counters["png_KiB"] = double(bytes) / 1024;
}

}  // namespace bench
