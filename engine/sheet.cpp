/*
 * Turns descriptor JSON into an ImageSheet, stopping at the first bad frame with a reason in
 * `error` and no partial sheet. Within a frame, `num` reads one field and `fail` words the
 * message. The sheet's name and image stay empty here.
 */
#include "sheet.h"

#include <cmath>
#include <limits>

#include "json.h"

namespace eng {

std::optional<ImageSheet> parseSheetDescriptor(const std::string& text, std::string& error) {
  std::optional<Json> decoded = decodeJson(text);
  if (!decoded) {
    error = "descriptor is not JSON";
    return std::nullopt;
  }
  const Json& doc = *decoded;
  const Json* frames = nullptr;
  if (doc.is_object() && doc.contains("sheet") && doc["sheet"].is_object() && doc["sheet"].contains("frames"))
    frames = &doc.at("sheet").at("frames");
  if (!frames || !frames->is_array() || frames->empty()) {
    error = "descriptor has no sheet.frames list";
    return std::nullopt;
  }
  ImageSheet sheet;
  int index = 0;
  for (const auto& f : *frames) {
    ++index;
    // Every frame number is a whole number of pixels that an int holds.
    bool outOfRange = false;
    auto num = [&](const char* key, int& out) {
      auto it = f.find(key);
      if (it == f.end() || !it->is_number()) return false;
      double v = it->get<double>();
      // The negated range test also refuses a NaN, which fails every comparison. 64.0 passes, 64.5
      // and -1 do not, so the cast below only meets values an int holds.
      if (!(v >= 0 && v <= double(std::numeric_limits<int>::max()) && std::floor(v) == v)) {
        outOfRange = true;
        return false;
      }
      out = int(v);
      return true;
    };
    auto fail = [&](const std::string& what) {
      // A number out of range outranks the caller's wording; frames count from 1.
      error = "frame " + std::to_string(index) + " " +
              (outOfRange ? "has a number that is not a whole number from 0 to " + std::to_string(std::numeric_limits<int>::max())
                          : what);
      return std::nullopt;
    };
    SheetFrame fr;
    if (!f.is_object()) return fail("is not a record");
    if (!num("x", fr.x) || !num("y", fr.y) || !num("width", fr.width) || !num("height", fr.height))
      return fail("lacks x, y, width or height");
    // The presence of sourceWidth alone marks a frame as trimmed, and then all four source fields
    // are required.
    if (f.contains("sourceWidth")) {
      fr.trimmed = true;
      if (!num("sourceX", fr.sourceX) || !num("sourceY", fr.sourceY) || !num("sourceWidth", fr.sourceWidth) ||
          !num("sourceHeight", fr.sourceHeight))
        return fail("has incomplete source fields");
    }
    // A 40 x 30 picture trimmed from a 100 x 80 source counts as 100 x 80.
    int cw = fr.trimmed ? fr.sourceWidth : fr.width;
    int ch = fr.trimmed ? fr.sourceHeight : fr.height;
    // All frames share one canvas; take the largest in case a descriptor is uneven.
    sheet.canvasWidth = std::max(sheet.canvasWidth, cw);
    sheet.canvasHeight = std::max(sheet.canvasHeight, ch);
    sheet.frames.push_back(fr);
  }
  return sheet;
}

}  // namespace eng
