// JSON reading and writing on nlohmann-json.
//
// Decoding and encoding refuse values nested deeper than kJsonDepthLimit lists and objects, so
// that a hostile file cannot drive the recursive parts of the library (copying, encoding) off the
// stack: such text reads as text that does not decode.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace eng {

using Json = nlohmann::json;

// Far deeper than any file the app reads or writes.
inline constexpr int kJsonDepthLimit = 200;

// The deepest nesting of lists and objects in the text (brackets inside strings do not count).
int jsonTextDepth(const std::string& text);
// The deepest nesting of lists and objects in the value, found without recursion.
int jsonDepth(const Json& value);

// The decoded value, or nullopt when the text is not JSON or is nested too deeply.
std::optional<Json> decodeJson(const std::string& text);

// The value as compact JSON text, or nullopt when it is nested too deeply. Text that is not valid
// UTF-8 is written with replacement characters rather than refused.
std::optional<std::string> encodeJson(const Json& value);

}  // namespace eng
