/*
 * Builds a clipped group with a child page inside it and scrolls by moving that page's y. The
 * view's node holds the scroll state, so the touch handler and every ScrollView handle on that
 * node work on the same offset. Drags, the wheel and scrollTo all move the page through one
 * clamping step, and the range is worked out from the page's children each time it is needed.
 */
#include "scroll.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

detail::ScrollState* stateOf(const Node& n) {
  auto* p = n.impl();
  return p ? p->scroll.get() : nullptr;
}

// With padTop 50, a lowest item ending at 900, padBottom 100 and a view 768 high, the range is 50
// + 900 + 100 - 768 = 282. Content that fits gives 0, as does a dead page.
float rangeOf(const detail::ScrollState& s) {
  auto page = s.page.lock();
  if (!page || page->dead) return 0;
  float bottom = 0;
  for (const auto& c : page->children) {
    if (c->dead) continue;
    Rect b = Node(c).localBounds();
    bottom = std::max(bottom, b.bottom());
  }
  return std::max(0.f, s.area.padTop + bottom + s.area.padBottom - s.area.height);
}

void place(detail::ScrollState& s, float offset) {
  s.offset = std::clamp(offset, 0.f, rangeOf(s));
  if (auto page = s.page.lock()) page->y = s.area.padTop - s.offset;
}

}  // namespace

ScrollView makeScrollView(Input& input, Display& display, Group parent, const ScrollArea& area) {
  Group view = display.group(parent);
  view.setPosition(area.left, area.top);
  view.setClip(Rect{0, 0, area.width, area.height});
  view.setProbeName("scroll");
  Group page = display.group(view);
  auto* v = view.impl();
  v->inner = page.impl();
  v->scroll = std::make_shared<detail::ScrollState>();
  v->scroll->area = area;
  v->scroll->page = page.shared();
  place(*v->scroll, 0);
  Input* in = &input;
  view.onTouch([in](Node target, const TouchEvent& e) {
    auto* s = stateOf(target);
    if (!s) return false;
    switch (e.phase) {
      case TouchPhase::Began:
        // The view follows the rest of the touch wherever the finger goes.
        s->dragging = false;
        s->dragStartOffset = s->offset;
        in->setFocus(target);
        break;
      case TouchPhase::Moved:
        // Once set, dragging lasts until the touch ends, even if the finger returns within the tap
        // distance.
        if (!s->dragging && std::hypot(e.x - e.startX, e.y - e.startY) > Input::kTapSlop) s->dragging = true;
        // Measured from the start of the touch, not from the last event: starting at offset 100, a
        // finger 30 higher gives 130.
        if (s->dragging) place(*s, s->dragStartOffset - (e.y - e.startY));
        break;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        if (s->dragging) place(*s, s->dragStartOffset - (e.y - e.startY));
        s->dragging = false;
        break;
    }
    return true;
  });
  return ScrollView(view.shared());
}

Group ScrollView::page() const {
  auto* s = stateOf(*this);
  auto p = s ? s->page.lock() : nullptr;
  return p && !p->dead ? Group(p) : Group();
}

float ScrollView::scrollY() const {
  auto* s = stateOf(*this);
  // Items removed since the last move can leave the stored offset beyond the range, so the answer
  // is limited here without moving the page.
  return s ? std::min(s->offset, rangeOf(*s)) : 0;
}

float ScrollView::scrollRange() const {
  auto* s = stateOf(*this);
  return s ? rangeOf(*s) : 0;
}

void ScrollView::scrollTo(float y) {
  if (auto* s = stateOf(*this)) place(*s, y);
}

void ScrollView::wheel(float notches) {
  auto* s = stateOf(*this);
  if (!s || !std::isfinite(notches)) return;
  const float before = s->offset;
  place(*s, s->offset - notches * kWheelStep);
  // Shifts the drag's base by the distance really moved after clamping, so the next finger move
  // does not jump back.
  s->dragStartOffset += s->offset - before;
}

}  // namespace eng
