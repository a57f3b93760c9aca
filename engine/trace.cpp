/*
 * Counts a traced line if it is an error, writes it escaped to the sink, then passes it unescaped
 * to the listener and the kept list.
 */
#include "trace.h"

#include <cerrno>

namespace eng {

std::string Trace::escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, since a negative char from a UTF-8 byte would pass the c < 0x20 test.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char hex[] = "0123456789abcdef";
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

void Trace::add(Ms time, std::string text) {
  TraceLine line{time, std::move(text)};
  if (line.text.rfind("error ", 0) == 0 && errors_++ == 0) firstError_ = line;
  if (sink_) {
    errno = 0;
    const std::string shown = escaped(line.text);
    bool ok = std::fprintf(sink_, "%lld %s\n", static_cast<long long>(line.time), shown.c_str()) >= 0;
    // The flush stands first in the &&, so it runs even after a failed print.
    ok = std::fflush(sink_) == 0 && ok;
    if (!ok && !sinkError_) sinkError_ = errno ? errno : EIO;
  }
  if (listener_) listener_(line);
  // Moves the text out of line, so it must stay last.
  if (keep_) lines_.push_back(std::move(line));
}

}  // namespace eng
