#include "sheet.h"

#include <nlohmann/json.hpp>

namespace eng {

std::optional<ImageSheet> parseSheetDescriptor(const std::string& text, std::string& error) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = "descriptor is not JSON";
    return std::nullopt;
  }
  const nlohmann::json* frames = nullptr;
  if (doc.is_object() && doc.contains("sheet") && doc["sheet"].is_object() && doc["sheet"].contains("frames"))
    frames = &doc["sheet"]["frames"];
  if (!frames || !frames->is_array() || frames->empty()) {
    error = "descriptor has no sheet.frames list";
    return std::nullopt;
  }
  ImageSheet sheet;
  int index = 0;
  for (const auto& f : *frames) {
    ++index;
    auto num = [&](const char* key, int& out) {
      auto it = f.find(key);
      if (it == f.end() || !it->is_number()) return false;
      out = it->get<int>();
      return true;
    };
    SheetFrame fr;
    if (!f.is_object() || !num("x", fr.x) || !num("y", fr.y) || !num("width", fr.width) ||
        !num("height", fr.height) || fr.width < 0 || fr.height < 0) {
      error = "frame " + std::to_string(index) + " lacks x, y, width or height";
      return std::nullopt;
    }
    if (f.contains("sourceWidth")) {
      fr.trimmed = true;
      if (!num("sourceX", fr.sourceX) || !num("sourceY", fr.sourceY) || !num("sourceWidth", fr.sourceWidth) ||
          !num("sourceHeight", fr.sourceHeight)) {
        error = "frame " + std::to_string(index) + " has incomplete source fields";
        return std::nullopt;
      }
    }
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
