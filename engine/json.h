// JSON reading and writing on nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace eng {

using Json = nlohmann::json;

// The decoded value, or nullopt when the text is not JSON.
inline std::optional<Json> decodeJson(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

inline std::string encodeJson(const Json& j) { return j.dump(); }

}  // namespace eng
