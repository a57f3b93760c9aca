// The trace: one line per observable event, with the virtual time in ms first.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace eng {

struct TraceLine {
  Ms time;
  std::string text;  // e.g. "scene show menu", "sound play sounds/sfx/click.mp3"
};

// A line written to the sink is the time, a space, and the text with its control characters
// escaped, so that one event is always one line: a backslash is written "\\", a newline "\n", a
// carriage return "\r", a tab "\t", and any other byte below 0x20 or 0x7F as "\xNN" (two lowercase
// hex digits). Other bytes, UTF-8 ones among them, are written as they are. The lines kept and
// given to the listener hold the text as traced.
class Trace {
 public:
  void setSink(std::FILE* f) { sink_ = f; }
  void setKeep(bool keep) { keep_ = keep; }
  void setListener(std::function<void(const TraceLine&)> fn) { listener_ = std::move(fn); }

  void add(Ms time, std::string text);
  const std::vector<TraceLine>& lines() const { return lines_; }
  // Forgets the lines kept so far; the error count and the first error line stay.
  void clear() { lines_.clear(); }
  // Error lines ("error ...") since the trace began, and the first of them.
  int errors() const { return errors_; }
  const std::optional<TraceLine>& firstError() const { return firstError_; }
  // The error of the first write to the sink that failed (an errno value), or 0.
  int sinkError() const { return sinkError_; }
  // The text as the sink shows it.
  static std::string escaped(const std::string& text);

 private:
  std::FILE* sink_ = nullptr;
  bool keep_ = true;
  std::vector<TraceLine> lines_;
  std::function<void(const TraceLine&)> listener_;
  int errors_ = 0;
  std::optional<TraceLine> firstError_;
  int sinkError_ = 0;
};

}  // namespace eng
