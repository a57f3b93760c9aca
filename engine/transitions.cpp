/*
 * Runs tweens as a list of items, each with an end event booked on the loop. Between start and
 * end, update() moves the properties along through apply(); the end event calls finish(), which
 * sets the exact targets and reports completion.
 */
#include "transitions.h"

#include <algorithm>

namespace eng {

namespace {

void setProps(Node& n, const TweenTo& v) {
  if (v.x) n.setX(*v.x);
  if (v.y) n.setY(*v.y);
  if (v.xScale) n.setXScale(*v.xScale);
  if (v.yScale) n.setYScale(*v.yScale);
  if (v.alpha) n.setAlpha(*v.alpha);
}

float lerp(float a, float b, double t) { return float(a + (b - a) * t); }

}  // namespace

TransitionHandle Transitions::to(Node target, const TweenTo& props, Ms time, Ms delay, std::function<void()> done) {
  Item it;
  it.id = nextId_++;
  it.target = target;
  it.to = props;
  it.start = loop_.now() + std::max<Ms>(delay, 0);
  it.time = std::max<Ms>(time, 0);
  it.done = Callback<void()>(loop_, std::move(done));
  std::uint64_t id = it.id;
  {
    // The end always runs, so the transition always goes; only its completion belongs to the owner.
    EventLoop::OwnerScope none(loop_, nullptr);
    // The event carries the id, not a pointer, because items_ moves its elements as it grows and
    // shrinks.
    it.endEvent = loop_.at(it.start + it.time, [this, id] { finish(id); });
  }
  items_.push_back(std::move(it));
  // Without a delay the starting values are taken now; otherwise the first apply() at or after the
  // start takes them.
  if (delay <= 0) apply(items_.back(), loop_.now());
  return TransitionHandle{id};
}

void Transitions::apply(Item& it, Ms now) {
  if (now < it.start) return;
  if (!it.started) {
    it.started = true;
    it.from.x = it.target.x();
    it.from.y = it.target.y();
    it.from.xScale = it.target.xScale();
    it.from.yScale = it.target.yScale();
    it.from.alpha = it.target.alpha();
  }
  // With start 1000 and time 200, t at 1050 is 0.25, so x going from 10 to 50 stands at 20. A zero
  // time gives 1 and avoids the division.
  double t = it.time > 0 ? std::min(1.0, double(now - it.start) / double(it.time)) : 1.0;
  TweenTo v;
  if (it.to.x) v.x = lerp(*it.from.x, *it.to.x, t);
  if (it.to.y) v.y = lerp(*it.from.y, *it.to.y, t);
  if (it.to.xScale) v.xScale = lerp(*it.from.xScale, *it.to.xScale, t);
  if (it.to.yScale) v.yScale = lerp(*it.from.yScale, *it.to.yScale, t);
  if (it.to.alpha) v.alpha = lerp(*it.from.alpha, *it.to.alpha, t);
  setProps(it.target, v);
}

void Transitions::update() {
  Ms now = loop_.now();
  // Drop transitions whose object is gone, silently.
  for (auto i = items_.begin(); i != items_.end();) {
    if (!i->target.alive()) {
      loop_.cancel(i->endEvent);
      i = items_.erase(i);
    } else {
      apply(*i, now);
      ++i;
    }
  }
}

void Transitions::finish(std::uint64_t id) {
  auto i = std::find_if(items_.begin(), items_.end(), [id](const Item& x) { return x.id == id; });
  if (i == items_.end()) return;
  // The item leaves the list before its completion runs, since that callback may call to() or
  // cancel() and so change items_ and invalidate the iterator.
  Item it = std::move(*i);
  items_.erase(i);
  if (!it.target.alive()) return;
  setProps(it.target, it.to);
  it.done();
}

void Transitions::cancel(TransitionHandle h) {
  auto i = std::find_if(items_.begin(), items_.end(), [&](const Item& x) { return x.id == h.id; });
  if (i == items_.end()) return;
  // Brings the object up to the present moment before stopping; during the delay this changes
  // nothing.
  apply(*i, loop_.now());
  loop_.cancel(i->endEvent);
  items_.erase(i);
}

bool Transitions::running(TransitionHandle h) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& x) { return x.id == h.id; });
}

}  // namespace eng
