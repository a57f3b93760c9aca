// What the device tells about itself, the launch configuration, and the stage metrics that
// follow from both.
#pragma once

#include <string>

namespace eng {

// Facts a device reports. Pixel sizes are taken with the device upright: `pixelWidth` is the
// short side, `pixelHeight` the long side. Shown in landscape, the screen is pixelHeight wide.
struct DeviceProfile {
  std::string model = "iPad";
  int pixelWidth = 768;
  int pixelHeight = 1024;
  std::string platformName = "Linux";
  std::string targetStore = "none";
};

enum class Fit { Letterbox, Stretch };

// Given once, before the app starts: the content area in landscape content units.
struct LaunchConfig {
  float contentWidth = 1024;
  float contentHeight = 768;
  Fit fit = Fit::Letterbox;
  int fps = 60;
  // High-resolution picture variants: a file with this suffix beside a picture is drawn in its
  // place once the screen's pixels per content unit reach `variantFromScale`. "" for none.
  std::string variantSuffix;
  float variantFromScale = 1;
};

// Content-area geometry, in content units. (0,0) is the content area's top-left corner; the
// visible screen may reach beyond it (letterbox margins).
struct StageMetrics {
  float W = 0, H = 0;    // content area
  float BW = 0, BH = 0;  // the whole visible screen
  float centerX = 0, centerY = 0;
  float scaleX = 1, scaleY = 1;      // screen pixels per content unit
  float offsetX = 0, offsetY = 0;    // screen pixel of content (0,0)
  int screenWidth = 0, screenHeight = 0;  // landscape pixels
};

// Landscape screen of screenW x screenH pixels showing the content area as `config` says.
StageMetrics computeStage(const LaunchConfig& config, int screenW, int screenH);

}  // namespace eng
