/*
 * Puts a depth check in front of both parsing and writing: the raw text is scanned before
 * decoding, and the value tree is walked before encoding.
 */
#include "json.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace eng {

int jsonTextDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is consumed, so an escaped quote does not end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // For [{"a":"]"}] this reaches 2, as the quoted bracket is skipped.
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

int jsonDepth(const Json& value) {
  int deepest = 0;
  // Each entry carries its own depth, so visiting order does not matter. A plain value yields 0,
  // an empty list 1.
  std::vector<std::pair<const Json*, int>> todo{{&value, 1}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, depth);
    for (const Json& child : *v) todo.emplace_back(&child, depth + 1);
  }
  return deepest;
}

std::optional<Json> decodeJson(const std::string& text) {
  if (jsonTextDepth(text) > kJsonDepthLimit) return std::nullopt;
  // With exceptions off, a syntax error comes back as a discarded value.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<std::string> encodeJson(const Json& value) {
  if (jsonDepth(value) > kJsonDepthLimit) return std::nullopt;
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace eng
