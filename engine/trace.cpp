#include "trace.h"

#include <cerrno>

namespace eng {

void Trace::add(Ms time, std::string text) {
  TraceLine line{time, std::move(text)};
  if (line.text.rfind("error ", 0) == 0 && errors_++ == 0) firstError_ = line;
  if (sink_) {
    errno = 0;
    bool ok = std::fprintf(sink_, "%lld %s\n", static_cast<long long>(line.time), line.text.c_str()) >= 0;
    ok = std::fflush(sink_) == 0 && ok;
    if (!ok && !sinkError_) sinkError_ = errno ? errno : EIO;
  }
  if (listener_) listener_(line);
  if (keep_) lines_.push_back(std::move(line));
}

}  // namespace eng
