// The articles reader opened headless over a documents file with one huge paragraph or heading:
// the time the opening takes, one frame of it drawn by the engine's painter into a software
// renderer of the screen (what the window does), and the process's peak resident memory during the
// two, beside what it held before the first opening.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "bench_clock.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "offscreen.h"
#include "tablet.h"

namespace fs = std::filesystem;

namespace {

// The process's peak resident memory since the last reset, in MiB (Linux keeps it per process;
// writing 5 to clear_refs starts it again from what is resident now).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double statusMiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
  return 0;
}

// A JSON text of `count` copies of `unit`, which needs no escaping but for newlines.
std::string repeated(const std::string& unit, std::size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}
std::string words(std::size_t bytes) {
  static const char* const kWords[] = {"children ", "learn ", "the ", "names ", "of ", "every ", "part ",
                                       "and ", "that ", "nobody ", "may ", "touch ", "them ", "safely, "};
  std::string out;
  out.reserve(bytes + 16);
  for (std::size_t i = 0; out.size() < bytes; ++i) out += kWords[i * 7 % 14];
  return out;
}

enum class Kind { Words200K, Words10M, Newlines100K, HeadingNewlines420K };

std::string articlesFile(Kind kind) {
  switch (kind) {
    case Kind::Words200K: return "[{\"h\": \"A long paragraph\", \"p\": [\"" + words(200 * 1024) + "\"]}]";
    case Kind::Words10M: return "[{\"h\": \"A huge paragraph\", \"p\": [\"" + words(10 * 1024 * 1024) + "\"]}]";
    case Kind::Newlines100K: return "[{\"h\": \"Newlines\", \"p\": [\"" + repeated("\\n", 100000) + "\"]}]";
    case Kind::HeadingNewlines420K: return "[{\"h\": \"" + repeated("\\n", 210 * 1024) + "\", \"p\": [\"End.\"]}]";
  }
  return "[]";
}

void ArticlesOpening(benchmark::State& state, Kind kind) {
  const fs::path docs = fs::temp_directory_path() / ("pb-bench-articles-" + std::to_string(::getpid()));
  fs::create_directories(docs);
  std::ofstream(docs / "articlesinfo.json") << articlesFile(kind);
  {
    eng::Engine e(bench::tabletOptions(docs.string()));
    app::resetData();
    app::configureLaunch(e);
    app::setStageMetrics(e.stage());
    app::buildSharedSheets();
    app::installScenes();
    e.start([] { app::switchToScene("parent"); });
    e.advance(10);
    bench::Offscreen screen(e.stage());
    eng::Painter painter(screen.renderer, e.images(), e.fonts());
    painter.draw(e.display(), e.stage());  // the page's own textures made before timing
    const double before = statusMiB("VmRSS:");
    double openCpu = 0, frameCpu = 0, peak = 0, lines = 0;
    for (auto _ : state) {
      resetPeak();
      const double t0 = bench::threadCpuSeconds();
      e.scenes().showOverlay(app::sceneId("articles"));
      e.advance(1);
      const double t1 = bench::threadCpuSeconds();
      painter.draw(e.display(), e.stage());
      SDL_RenderPresent(screen.renderer);
      const double t2 = bench::threadCpuSeconds();
      peak = std::max(peak, statusMiB("VmHWM:"));
      openCpu += t1 - t0;
      frameCpu += t2 - t1;
      if (e.scenes().displayName(e.scenes().overlay()) != "articles") state.SkipWithError("the reader did not open");
      lines = 0;
      e.display().forEachNode([&](const eng::detail::NodeImpl& n) {
        if (n.kind == eng::NodeKind::Text) lines += double(n.layout.lines.size());
      });
      e.scenes().hideOverlay();
      e.advance(1);
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = openCpu / n * 1e3;
    state.counters["frame_ms"] = frameCpu / n * 1e3;
    state.counters["peak_MiB"] = peak;
    state.counters["resident_before_MiB"] = before;
    state.counters["text_lines"] = lines;
  }
  std::error_code ec;
  fs::remove_all(docs, ec);
}
BENCHMARK_CAPTURE(ArticlesOpening, Paragraph200KB, Kind::Words200K)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArticlesOpening, Paragraph10MB, Kind::Words10M)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArticlesOpening, Paragraph100000Newlines, Kind::Newlines100K)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArticlesOpening, Heading420KBOfNewlines, Kind::HeadingNewlines420K)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
