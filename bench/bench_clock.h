// CPU time of this thread, and the timing of two ways of doing one piece of work side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <string>

namespace bench {

inline double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs `ours` then `theirs` once per iteration and reports each one's CPU ms under its name, and
// their ratio as "<ours>_over_<theirs>" when `ratio` is set.
inline void sideBySide(benchmark::State& state, const std::string& oursName, const std::function<void()>& ours,
                       const std::string& theirsName, const std::function<void()>& theirs, const std::string& ratio) {
  double oursCpu = 0, theirsCpu = 0;
  for (auto _ : state) {
    double t0 = threadCpuSeconds();
    ours();
    double t1 = threadCpuSeconds();
    theirs();
    double t2 = threadCpuSeconds();
    oursCpu += t1 - t0;
    theirsCpu += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters[oursName] = oursCpu / n * 1e3;
  state.counters[theirsName] = theirsCpu / n * 1e3;
  if (!ratio.empty()) state.counters[ratio] = theirsCpu > 0 ? oursCpu / theirsCpu : 0;
}

}  // namespace bench
