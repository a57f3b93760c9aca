// Launch configuration: the device class, the content area chosen by it, and the stage metrics
// that every scene measures from.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace app {

// The seven device classes, in the order in which they are tested and in which every table by
// class lists its values.
enum class DeviceClass { ipad, iphoneTall, otherUpTo800, otherUpTo860, otherUpTo960, otherOver960, iphoneOther };
inline constexpr std::size_t kDeviceClassCount = 7;

// One value for each device class, in DeviceClass order.
template <class T>
using ByClass = std::array<T, kDeviceClassCount>;

constexpr std::size_t classIndex(DeviceClass c) { return static_cast<std::size_t>(c); }
const char* deviceClassName(DeviceClass c);

// The class of a device from its model name and its pixel height along the long side. Only the
// first four ("iPad") or two ("iP") characters of the model are compared, with case.
DeviceClass classifyDevice(std::string_view model, int pixelHeight);

// The content area of a class: landscape width x height, fit, frame rate.
eng::LaunchConfig contentArea(DeviceClass c);

// High-resolution picture variants of a class: a suffix and the pixels per content unit from which
// a variant file beside a picture is drawn in its place (part of the class's content area).
struct ImageVariant {
  const char* suffix;
  float fromScale;
};
ImageVariant imageVariant(DeviceClass c);

// Classifies the engine's device, keeps the class for the run and hands the engine the content area
// of that class. Returns the class.
DeviceClass configureLaunch(eng::Engine& engine);

// The device class of this run (ipad until configureLaunch has run).
DeviceClass deviceClass();

// The entry of a table for the device class of this run.
template <class T>
const T& byClass(const ByClass<T>& table) {
  return table[classIndex(deviceClass())];
}

// Stage metrics in content units, read-only for scenes: the whole visible screen (BW x BH, letterbox
// margins included), the content area (W x H) and its centre.
extern const float& BW;
extern const float& BH;
extern const float& W;
extern const float& H;
extern const float& centerX;
extern const float& centerY;

// Sets the six stage metrics from the engine's, once at start-up.
void setStageMetrics(const eng::StageMetrics& stage);

}  // namespace app
