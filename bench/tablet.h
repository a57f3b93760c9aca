// The device the benchmarks run on: the large tablet, 768 x 1024 pixels upright.
#pragma once

#include <string>

#include "engine/engine.h"

namespace bench {

// A headless engine's options (`headless` false: a windowed one's) over the generated resources
// and the documents folder given.
inline eng::EngineOptions tabletOptions(const std::string& documents, bool headless = true) {
  eng::EngineOptions o;
  o.headless = headless;
  o.resources = PB_RESOURCES_DIR;
  o.documents = documents;
  o.device.model = "iPad";
  o.device.pixelWidth = 768;
  o.device.pixelHeight = 1024;
  return o;
}

}  // namespace bench
