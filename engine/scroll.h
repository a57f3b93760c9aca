// A vertical scroll view: a group clipped to its rectangle that carries a page of items.
//
//   ScrollView view = makeScrollView(input, display, parent, {0, 0, W, H, 50, 100});
//   display.picture(view, "assets/a.png");   // items go onto the page; y grows downwards
//   view.insert(someGroup);
//
// The page is as high as its lowest item reaches. Scrolled to the top, the page's top lies
// `padTop` below the view's top; scrolled to the end, `padBottom` of free space follows the lowest
// item. A drag anywhere on the view (empty space too) moves the page 1:1 once the finger has moved
// past the tap distance; a tap on an item still reaches the item, and a drag makes no tap. The
// view has no background of its own. Removing it removes the page. The position stays as it is
// until a drag, the mouse wheel (Input::wheel) or scrollTo moves it.
#pragma once

#include "display.h"
#include "input.h"

namespace eng {

struct ScrollArea {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  float padTop = 0;
  float padBottom = 0;
};

class ScrollView : public Group {
 public:
  using Group::Group;
  ScrollView() = default;
  // The group of the page (what insert and the display's constructors fill).
  Group page() const;
  // How far the page is scrolled: 0 at the top, up to scrollRange() at the end.
  float scrollY() const;
  float scrollRange() const;
  void scrollTo(float y);
  // Turns the mouse wheel by `notches` over the view: kWheelStep content units a notch, within
  // the limits of a drag; positive notches (turned away from the user) move towards the top. A
  // drag in progress goes on from where the wheel leaves the page.
  void wheel(float notches);
  static constexpr float kWheelStep = 60;
};

ScrollView makeScrollView(Input& input, Display& display, Group parent, const ScrollArea& area);

namespace detail {
struct ScrollState {
  ScrollArea area;
  float offset = 0;  // scrolled distance, 0 at the top
  float dragStartOffset = 0;
  bool dragging = false;
  std::weak_ptr<NodeImpl> page;
};
}  // namespace detail

}  // namespace eng
