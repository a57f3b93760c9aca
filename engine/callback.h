// A callback held with its owner's guard: bound to the owner that is current when it is made
// (a scene's screen, while one of its handlers runs), called later with that owner current again,
// and dropped, never called, once the owner is gone.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "loop.h"

namespace eng {

template <class Sig>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
 public:
  Callback() = default;
  Callback(EventLoop& loop, std::function<R(Args...)> fn)
      : loop_(&loop), fn_(std::move(fn)), guard_(fn_ ? loop.currentGuard() : Guard()) {}

  // Whether a function was given (its owner may be gone since).
  explicit operator bool() const { return static_cast<bool>(fn_); }
  // Whether calling it now would run the function.
  bool live() const { return fn_ && guard_.alive(); }
  void reset() { *this = Callback(); }

  // Runs the function with its owner current. With no function, or an owner that is gone,
  // nothing runs and a default value comes back.
  R operator()(Args... args) const {
    if (!live()) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    // The function may replace or drop the very callback that holds it.
    auto fn = fn_;
    EventLoop::OwnerScope scope(*loop_, guard_.lock());
    return fn(std::forward<Args>(args)...);
  }

 private:
  EventLoop* loop_ = nullptr;
  std::function<R(Args...)> fn_;
  Guard guard_;
};

}  // namespace eng
