// Small value types shared by every engine module.
#pragma once

#include <cstdint>

namespace eng {

// Virtual time in whole milliseconds.
using Ms = std::int64_t;

struct Point {
  float x = 0;
  float y = 0;
};

// Axis-aligned rectangle: top-left corner and size.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float left() const { return x; }
  float top() const { return y; }
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  bool contains(Point p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
};

struct Size {
  int width = 0;
  int height = 0;
};

}  // namespace eng
