// SDL on more than one thread.
#pragma once

namespace eng {

// SDL settles some of its state at its first use, in plain globals and with no lock: the CPU's
// features, the audio format converters chosen from them and the blitters' features. A thread
// that makes its first use while another makes its own can take this machine for one without
// SSE2, and then no audio converter is chosen at all (on x86-64 there is none to fall back on:
// "No conversion from source format to float available"). This settles it all on the calling
// thread: call it on the main thread before starting a thread that calls SDL. Cheap after the
// first call.
void settleSdlForThreads();

}  // namespace eng
