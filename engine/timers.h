// One-shot timers on the virtual clock.
#pragma once

#include <functional>

#include "loop.h"

namespace eng {

struct TimerHandle {
  EventId id = 0;
  explicit operator bool() const { return id != 0; }
};

class Timers {
 public:
  explicit Timers(EventLoop& loop) : loop_(loop) {}

  // Calls fn once, `ms` milliseconds from now.
  TimerHandle after(Ms ms, std::function<void()> fn) { return TimerHandle{loop_.after(ms, std::move(fn))}; }
  // Stops a pending timer. A timer that has fired or was cancelled is left alone.
  void cancel(TimerHandle h) {
    if (h.id) loop_.cancel(h.id);
  }
  bool pending(TimerHandle h) const { return h.id && loop_.pending(h.id); }

 private:
  EventLoop& loop_;
};

}  // namespace eng
