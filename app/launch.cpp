/*
 * Sorts the device into one of seven classes and derives the launch settings from that class.
 * configureLaunch stores the class in g_class, which byClass reads later through deviceClass, so
 * it must run before anything takes a value from a class table. setStageMetrics separately fills
 * g_stage, which scenes read through the public references.
 */
#include "app/launch.h"

#include <algorithm>

namespace app {

namespace {

DeviceClass g_class = DeviceClass::ipad;

struct StageValues {
  float BW = 0, BH = 0, W = 0, H = 0, centerX = 0, centerY = 0;
};
StageValues g_stage;

// substr cuts the count to what is there, so a model shorter than the prefix, even an empty one,
// simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// These references are bound once to the members of g_stage, so a later setStageMetrics is seen
// through them at once. Until it runs they read 0; a value copied before then stays 0.
const float& BW = g_stage.BW;
const float& BH = g_stage.BH;
const float& W = g_stage.W;
const float& H = g_stage.H;
const float& centerX = g_stage.centerX;
const float& centerY = g_stage.centerY;

const char* deviceClassName(DeviceClass c) {
  static const ByClass<const char*> names = {"ipad",         "iphoneTall",   "otherUpTo800", "otherUpTo860",
                                             "otherUpTo960", "otherOver960", "iphoneOther"};
  return names[classIndex(c)];
}

DeviceClass classifyDevice(std::string_view model, int pixelHeight) {
  const bool iPad = startsWith(model, "iPad");
  const bool iP = startsWith(model, "iP");
  // The iPad test must come first, since "iPad" also starts with "iP" and would otherwise land in
  // an iPhone class by its height.
  if (iPad) return DeviceClass::ipad;
  // The limit is exclusive: an "iPhone" of 1136 pixels is iphoneTall, one of exactly 960 falls
  // through to iphoneOther. For other models the tests rise in order, so 854 fails the 800 test
  // and becomes otherUpTo860.
  if (iP && pixelHeight > 960) return DeviceClass::iphoneTall;
  if (!iP && pixelHeight <= 800) return DeviceClass::otherUpTo800;
  if (!iP && pixelHeight <= 860) return DeviceClass::otherUpTo860;
  if (!iP && pixelHeight <= 960) return DeviceClass::otherUpTo960;
  if (!iP) return DeviceClass::otherOver960;
  return DeviceClass::iphoneOther;
}

eng::LaunchConfig contentArea(DeviceClass c) {
  using eng::Fit;
  struct Area {
    float w, h;
    Fit fit;
  };
  // Landscape content size, one unit short of the screen size it stands for on each side.
  static const ByClass<Area> areas = {{
      {1023, 767, Fit::Letterbox},  // ipad
      {1135, 639, Fit::Letterbox},  // iphoneTall
      {959, 639, Fit::Stretch},     // otherUpTo800
      {959, 639, Fit::Stretch},     // otherUpTo860
      {959, 639, Fit::Stretch},     // otherUpTo960
      {1023, 767, Fit::Stretch},    // otherOver960
      {959, 639, Fit::Letterbox},   // iphoneOther
  }};
  const Area& a = areas[classIndex(c)];
  eng::LaunchConfig config;  // its frame rate is the platform's default
  config.contentWidth = a.w;
  config.contentHeight = a.h;
  config.fit = a.fit;
  if (c == DeviceClass::ipad) config.fps = 60;
  ImageVariant v = imageVariant(c);
  config.variantSuffix = v.suffix;
  config.variantFromScale = v.fromScale;
  return config;
}

// A fromScale of 0 lets the variant apply at any stage scale, while 1 asks for at least one pixel
// per content unit.
ImageVariant imageVariant(DeviceClass c) {
  static const ByClass<ImageVariant> variants = {{
      {"@4x", 1},  // ipad
      {"@2x", 1},  // iphoneTall
      {"@2x", 0},  // otherUpTo800
      {"@2x", 0},  // otherUpTo860
      {"@2x", 0},  // otherUpTo960
      {"@4x", 0},  // otherOver960
      {"@2x", 0},  // iphoneOther
  }};
  return variants[classIndex(c)];
}

DeviceClass configureLaunch(eng::Engine& engine) {
  const eng::DeviceProfile& device = engine.device();
  // The long side, whichever way the profile states it.
  g_class = classifyDevice(device.model, std::max(device.pixelWidth, device.pixelHeight));
  engine.configure(contentArea(g_class));
  return g_class;
}

DeviceClass deviceClass() { return g_class; }

void setStageMetrics(const eng::StageMetrics& stage) {
  g_stage.BW = stage.BW;
  g_stage.BH = stage.BH;
  g_stage.W = stage.W;
  g_stage.H = stage.H;
  // The centre comes from the content area, not from BW and BH; a W of 1023 gives 511.5, so halves
  // are to be expected.
  g_stage.centerX = stage.W / 2;
  g_stage.centerY = stage.H / 2;
}

}  // namespace app
