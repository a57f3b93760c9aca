#include "loop.h"

namespace eng {

EventId EventLoop::at(Ms due, std::function<void()> fn) {
  if (due < now_) due = now_;
  EventId id = nextId_++;
  entries_.emplace(id, Entry{std::move(fn), currentGuard()});
  queue_.push(Key{due, seq_++, id});
  return id;
}

bool EventLoop::cancel(EventId id) { return entries_.erase(id) != 0; }

std::optional<Ms> EventLoop::nextDue() const {
  // Cancelled entries may still sit in the queue; the caller only uses this as a hint.
  if (queue_.empty()) return std::nullopt;
  return queue_.top().due;
}

void EventLoop::defer(std::function<void()> fn) {
  if (depth_ == 0) {
    dispatch(fn);
    return;
  }
  deferred_.push_back(std::move(fn));
}

void EventLoop::runDeferred() {
  // Deferred work may defer more; run until nothing is left, in order.
  for (std::size_t i = 0; i < deferred_.size(); ++i) {
    auto fn = std::move(deferred_[i]);
    fn();
  }
  deferred_.clear();
}

void EventLoop::dispatch(const std::function<void()>& fn) {
  if (depth_ > 0) {
    fn();
    return;
  }
  ++depth_;
  if (beforeDispatch_) beforeDispatch_();
  fn();
  runDeferred();
  --depth_;
}

void EventLoop::advanceTo(Ms until) {
  while (!queue_.empty() && queue_.top().due <= until) {
    Key key = queue_.top();
    queue_.pop();
    auto it = entries_.find(key.id);
    if (it == entries_.end()) continue;  // cancelled
    Entry entry = std::move(it->second);
    entries_.erase(it);
    if (!entry.guard.alive()) continue;  // its owner is gone
    if (key.due > now_) now_ = key.due;
    ++delivered_;
    auto owner = entry.guard.lock();
    dispatch([&] {
      OwnerScope scope(*this, owner);
      entry.fn();
    });
  }
  if (until > now_) now_ = until;
}

}  // namespace eng
