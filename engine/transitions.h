// Tweened transitions of an object's position, scale and alpha, linear in time.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "display.h"
#include "loop.h"

namespace eng {

struct TweenTo {
  std::optional<float> x;
  std::optional<float> y;
  std::optional<float> xScale;
  std::optional<float> yScale;
  std::optional<float> alpha;
};

struct TransitionHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Transitions {
 public:
  explicit Transitions(EventLoop& loop) : loop_(loop) {}

  // Moves the object's named properties from their values when the delay ends to the targets,
  // over `time` ms, then sets the targets exactly and calls `done`. A transition whose object is
  // removed ends silently.
  TransitionHandle to(Node target, const TweenTo& props, Ms time, Ms delay = 0, std::function<void()> done = {});
  // Stops a transition where it stands, without its completion. Does nothing once it has ended.
  void cancel(TransitionHandle h);
  bool running(TransitionHandle h) const;

  // Brings every running transition up to the current time (called before each dispatch and frame).
  void update();
  std::size_t count() const { return items_.size(); }

 private:
  struct Item {
    std::uint64_t id;
    Node target;
    TweenTo to;
    TweenTo from;
    Ms start;  // after the delay
    Ms time;
    bool started = false;
    EventId endEvent = 0;
    Callback<void()> done;
  };
  void apply(Item& it, Ms now);
  void finish(std::uint64_t id);

  EventLoop& loop_;
  std::uint64_t nextId_ = 1;
  std::vector<Item> items_;
};

}  // namespace eng
