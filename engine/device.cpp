/*
 * Computes how the content area is scaled and centred on a screen.
 */
#include "device.h"

#include <algorithm>

namespace eng {

StageMetrics computeStage(const LaunchConfig& c, int screenW, int screenH) {
  StageMetrics m;
  m.W = c.contentWidth;
  m.H = c.contentHeight;
  m.centerX = m.W / 2;
  m.centerY = m.H / 2;
  m.screenWidth = screenW;
  m.screenHeight = screenH;
  if (c.fit == Fit::Stretch) {
    m.scaleX = float(screenW) / m.W;
    m.scaleY = float(screenH) / m.H;
    m.BW = m.W;
    m.BH = m.H;
  } else {
    // The tighter axis decides: 1024x768 content on a 2048x1152 screen gives min(2, 1.5) = 1.5, BW
    // about 1365 and offsetX 256.
    float s = std::min(float(screenW) / m.W, float(screenH) / m.H);
    m.scaleX = m.scaleY = s;
    m.BW = float(screenW) / s;
    m.BH = float(screenH) / s;
  }
  m.offsetX = (float(screenW) - m.W * m.scaleX) / 2;
  m.offsetY = (float(screenH) - m.H * m.scaleY) / 2;
  return m;
}

}  // namespace eng
