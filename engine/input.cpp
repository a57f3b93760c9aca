/*
 * Turns pointer phases into touches and taps and delivers them to listeners, each delivery inside
 * a loop dispatch. The pointer methods keep the down and moved state and call touch(), which
 * records the start point that the tap distance is measured from. Candidates come from a hit test
 * and are checked again one by one, since an earlier listener may have changed the tree.
 */
#include "input.h"

#include <cmath>

#include "scroll.h"

namespace eng {

namespace {

// Calls a listener on behalf of the owner that registered it; false when it is gone.
bool callTouch(Node target, const TouchEvent& e) {
  auto* n = target.impl();
  return n && n->touch(target, e);
}

bool callTap(Node target, const TapEvent& e) {
  auto* n = target.impl();
  return n && n->tap(target, e);
}

// Still on screen and listening: checked again just before each delivery.
bool stillTakes(const Node& n, bool touch) {
  auto* p = n.impl();
  if (!p) return false;
  // A hidden or dead ancestor rules the object out too, so the whole parent chain is walked.
  for (auto* q = p; q; q = q->parent)
    if (!q->visible || q->dead) return false;
  return touch ? bool(p->touch) : bool(p->tap);
}

}  // namespace

void Input::deliverTouch(const TouchEvent& e) {
  loop_.dispatch([&] {
    // Asked before the focus, so a focused object also gets nothing at a blocked point.
    if (blocker_ && blocker_(e.x, e.y)) return;
    if (focus_.alive()) {
      // The focused object alone gets the rest of the touch; a listener it has lost means nothing.
      callTouch(focus_, e);
      return;
    }
    focus_ = Node();
    for (const Node& n : display_.hitTest({e.x, e.y}, true)) {
      if (!stillTakes(n, true)) continue;
      if (callTouch(n, e)) break;
    }
  });
}

void Input::touch(TouchPhase phase, float x, float y) {
  if (phase == TouchPhase::Began) {
    startX_ = x;
    startY_ = y;
  }
  deliverTouch(TouchEvent{phase, x, y, startX_, startY_});
  // Cleared only after delivery, so the focused object still receives the last phase.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) focus_ = Node();
}

void Input::tap(float x, float y) {
  loop_.dispatch([&] {
    if (tapObserver_) tapObserver_(x, y);
    if (blocker_ && blocker_(x, y)) return;
    TapEvent e{x, y};
    for (const Node& n : display_.hitTest({x, y}, false)) {
      if (!stillTakes(n, false)) continue;
      if (callTap(n, e)) break;
    }
  });
}

void Input::wheel(float x, float y, float notches) {
  if (notches == 0 || !std::isfinite(notches)) return;
  loop_.dispatch([&] {
    if (blocker_ && blocker_(x, y)) return;
    for (const Node& n : display_.hitTest({x, y}, true)) {
      if (!stillTakes(n, true)) continue;
      if (n.impl()->scroll) ScrollView(n.shared()).wheel(notches);
      return;
    }
  });
}

void Input::key(Key k) {
  loop_.dispatch([&] {
    Node target = display_.keyTarget();
    if (auto* n = target.impl()) n->key(target, k);
  });
}

void Input::pointerDown(float x, float y) {
  if (down_) return;  // a second finger is ignored
  down_ = true;
  moved_ = false;
  touch(TouchPhase::Began, x, y);
}

void Input::pointerMove(float x, float y) {
  if (!down_) return;
  // Stays set until the next press: a finger that strays 11 units and returns makes no tap, while
  // an offset of (6, 8), exactly 10, still does.
  if (std::hypot(x - startX_, y - startY_) > kTapSlop) moved_ = true;
  touch(TouchPhase::Moved, x, y);
}

void Input::pointerUp(float x, float y) {
  if (!down_) return;
  down_ = false;
  // Measured again because the release may be far away with no move reported in between.
  if (std::hypot(x - startX_, y - startY_) > kTapSlop) moved_ = true;
  touch(TouchPhase::Ended, x, y);
  if (!moved_) tap(x, y);
}

void Input::pointerCancel() {
  if (!down_) return;
  down_ = false;
  // No position comes with a cancel, so the start point is reported.
  touch(TouchPhase::Cancelled, startX_, startY_);
}

}  // namespace eng
