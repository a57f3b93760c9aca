// What the engine's own panels (alerts, the web pop-up, the camera view) are made of: nodes that
// belong to no scene, plain boxes and labels in one font, and backgrounds that swallow input.
#pragma once

#include <string>

#include "display.h"
#include "loop.h"

namespace eng::panels {

inline constexpr const char* kFont = "DejaVu Sans";

// Nodes the engine draws for itself belong to no scene: their listeners outlive any screen.
struct EngineOwned {
  explicit EngineOwned(EventLoop& loop) : scope(loop, nullptr) {}
  EventLoop::OwnerScope scope;
};

inline bool swallow(Node, const TapEvent&) { return true; }
inline bool swallowTouch(Node, const TouchEvent&) { return true; }

inline Text label(Display& d, Group parent, const std::string& s, float size, Color c, float x, float y) {
  TextStyle st;
  st.font = kFont;
  st.size = size;
  Text t = d.text(parent, s, st);
  t.setColor(c);
  t.setPosition(x, y);
  return t;
}

inline Box box(Display& d, Group parent, Rect r, Color fill) {
  Box b = d.rect(parent, r.width, r.height);
  b.setAnchor(0, 0);
  b.setPosition(r.x, r.y);
  b.setFill(fill);
  return b;
}

}  // namespace eng::panels
