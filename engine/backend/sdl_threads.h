// SDL on more than one thread.
#pragma once

#include <vector>

struct SDL_PixelFormat;

namespace eng {

// SDL settles some of its state at its first use, in plain globals and with no lock: the CPU's
// features, the audio format converters chosen from them and the blitters' features. A thread
// that makes its first use while another makes its own can take this machine for one without
// SSE2, and then no audio converter is chosen at all (on x86-64 there is none to fall back on:
// "No conversion from source format to float available"). This settles it all on the calling
// thread: call it on the main thread before starting a thread that calls SDL. Cheap after the
// first call.
void settleSdlForThreads();

// SDL describes each pixel layout once for all the surfaces in it: it makes that description with
// the first surface and frees it with the last, under a lock of its own. These hold the layouts
// that pictures are decoded into and converted to, from before threads that make surfaces start
// until after they end, so that no two threads make or free one at the same time.
class SharedPixelLayouts {
 public:
  SharedPixelLayouts();
  ~SharedPixelLayouts();
  SharedPixelLayouts(const SharedPixelLayouts&) = delete;
  SharedPixelLayouts& operator=(const SharedPixelLayouts&) = delete;

 private:
  std::vector<SDL_PixelFormat*> held_;
};

}  // namespace eng
