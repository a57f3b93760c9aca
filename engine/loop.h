// The event loop: one virtual clock and every pending completion ordered by its due time.
//
// Everything runs on one thread. An event is delivered at its due time; while its handler runs,
// now() is that due time, so chains of delays add up exactly. Events due at the same time are
// delivered in the order they were scheduled. Work deferred with defer() runs right after the
// current handler returns, before any other pending event.
//
// Ownership: a callback is registered on behalf of the owner that is current when it is
// registered (a scene, while one of its handlers runs). Once that owner is gone the callback is
// dropped, never called.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "types.h"

namespace eng {

// A token that stands for whoever registers callbacks (a scene). Destroying it drops them all.
class Owner {
 public:
  explicit Owner(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Remembers who registered a callback and tells whether that owner still exists.
class Guard {
 public:
  Guard() = default;
  explicit Guard(const std::shared_ptr<Owner>& owner) : owner_(owner), owned_(owner != nullptr) {}
  bool alive() const { return !owned_ || !owner_.expired(); }
  std::shared_ptr<Owner> lock() const { return owner_.lock(); }

 private:
  std::weak_ptr<Owner> owner_;
  bool owned_ = false;
};

using EventId = std::uint64_t;

class EventLoop {
 public:
  Ms now() const { return now_; }

  // Schedules fn at the due time (never earlier than now). Returns an id for cancel().
  EventId at(Ms due, std::function<void()> fn);
  EventId after(Ms delay, std::function<void()> fn) { return at(now_ + (delay > 0 ? delay : 0), std::move(fn)); }
  // Cancels a pending event. Cancelling an event that has run or was cancelled does nothing.
  bool cancel(EventId id);
  bool pending(EventId id) const { return entries_.count(id) != 0; }
  std::optional<Ms> nextDue() const;

  // Runs fn after the current handler returns (at once when nothing is being dispatched).
  void defer(std::function<void()> fn);

  // Delivers every event due at or before `until`, then sets the clock to `until`.
  void advanceTo(Ms until);
  // Runs fn as one top-level dispatch (an input event), followed by the deferred work.
  void dispatch(const std::function<void()>& fn);
  bool dispatching() const { return depth_ > 0; }

  // Called before each dispatch, so that time-driven values are current when a handler reads them.
  void setBeforeDispatch(std::function<void()> fn) { beforeDispatch_ = std::move(fn); }

  // The owner on whose behalf callbacks are being registered now.
  Guard currentGuard() const { return Guard(current_); }
  const std::shared_ptr<Owner>& currentOwner() const { return current_; }
  // Replaces the current owner until the enclosing OwnerScope ends (a scene that starts a new
  // screen in the middle of a handler registers the rest of it for the new screen).
  void setCurrentOwner(std::shared_ptr<Owner> owner) { current_ = std::move(owner); }

  // Makes `owner` current for the lifetime of the scope.
  class OwnerScope {
   public:
    OwnerScope(EventLoop& loop, std::shared_ptr<Owner> owner) : loop_(loop), saved_(loop.current_) {
      loop_.current_ = std::move(owner);
    }
    ~OwnerScope() { loop_.current_ = saved_; }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

   private:
    EventLoop& loop_;
    std::shared_ptr<Owner> saved_;
  };

  // Number of events delivered so far (for tests and benchmarks).
  std::uint64_t delivered() const { return delivered_; }

 private:
  struct Entry {
    std::function<void()> fn;
    Guard guard;
  };
  struct Key {
    Ms due;
    std::uint64_t seq;
    EventId id;
    bool operator>(const Key& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  void runDeferred();

  Ms now_ = 0;
  std::uint64_t seq_ = 0;
  EventId nextId_ = 1;
  std::uint64_t delivered_ = 0;
  int depth_ = 0;
  std::priority_queue<Key, std::vector<Key>, std::greater<Key>> queue_;
  std::unordered_map<EventId, Entry> entries_;
  std::vector<std::function<void()>> deferred_;
  std::function<void()> beforeDispatch_;
  std::shared_ptr<Owner> current_;
};

}  // namespace eng
