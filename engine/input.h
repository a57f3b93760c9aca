// Tap, touch and key dispatch. One touch at a time (the mouse is one finger).
//
// A touch goes to the topmost object under the point that listens for touches; when its listener
// does not report it handled, it goes on to the next one beneath that listens. An object given
// the focus receives every later phase of the touch, wherever the finger is, and nothing else
// does. A tap is made when a touch ends within a short distance of where it began; it is
// delivered after the touch's end, by the same topmost-first rule. The mouse wheel scrolls the
// scroll view a drag starting under the pointer would move.
#pragma once

#include <functional>

#include "display.h"
#include "loop.h"

namespace eng {

class Input {
 public:
  Input(EventLoop& loop, Display& display) : loop_(loop), display_(display) {}

  // Pointer events from a backend or a script, in content coordinates.
  void pointerDown(float x, float y);
  void pointerMove(float x, float y);
  void pointerUp(float x, float y);
  void pointerCancel();

  // Single events, as a script gives them.
  void touch(TouchPhase phase, float x, float y);
  void tap(float x, float y);
  // A key press: to the topmost shown object that listens for keys (the pop-up on top), only.
  void key(Key k);

  // The mouse wheel turned by `notches` (positive away from the user; smooth wheels give
  // fractions) with the pointer at a content point. When the topmost object there that takes
  // touches is a scroll view, that view scrolls (ScrollView::wheel); anything else on top (an
  // alert's shade, a cover over the page) takes the wheel and nothing moves.
  void wheel(float x, float y, float notches);

  // While set, all phases of the current touch go only to this object.
  void setFocus(Node n) { focus_ = n; }
  void clearFocus() { focus_ = Node(); }
  Node focus() const { return focus_; }

  // Called for every tap before it is dispatched (tracing).
  void setTapObserver(std::function<void(float, float)> fn) { tapObserver_ = std::move(fn); }
  // While set and returning true, input is swallowed (a modal alert is up).
  void setBlocker(std::function<bool(float, float)> fn) { blocker_ = std::move(fn); }

  static constexpr float kTapSlop = 10;  // content units

 private:
  void deliverTouch(const TouchEvent& e);

  EventLoop& loop_;
  Display& display_;
  Node focus_;
  bool down_ = false;
  bool moved_ = false;
  float startX_ = 0, startY_ = 0;
  std::function<void(float, float)> tapObserver_;
  std::function<bool(float, float)> blocker_;
};

}  // namespace eng
