// A video capture device for the desktop camera driver, answered inside the test program.
//
// libv4l2 and libv4lconvert reach the kernel only through libc's syscall(). This program defines
// syscall() itself: while a FakeCamera lives, the calls for its device node, and for the
// descriptors opened on it, are answered here as a V4L2 driver answers them; every other call
// goes on to libc's. So the real camera driver, libv4l2 and its conversion run unchanged.
//
// The node is a character device made with mknod in a folder of the test's own (root only).
// The sensor makes YUYV frames at a set rate from the moment the camera is made, frame n done
// at (n + 1) frame intervals; while streaming, each frame fills the first queued buffer, or is
// dropped when no buffer is queued, as a driver does. A frame carries its number in its pixels,
// which survive the conversion to RGB and scaling by halves (`numberIn`).
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/image.h"

namespace test {

class FakeCamera {
 public:
  struct Setup {
    int width = 320;
    int height = 240;
    int fps = 30;
    std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  };
  // Another program holding the camera: opening it fails (some drivers), or opening works and
  // setting a format, asking for buffers or streaming fail (most).
  enum class Busy { No, AtOpen, AtStream };

  // Answers for `folder`/video0 until destroyed. `clockUs` gives the time in microseconds
  // (default: the monotonic clock); the sensor's first frame starts at the time of the making.
  FakeCamera(const std::string& folder, Setup setup, std::function<std::int64_t()> clockUs = {});
  ~FakeCamera();
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  // Makes the node (plugs the camera in); false with the reason when it cannot be made.
  bool plug(std::string& why);
  // Removes the node; descriptors still open answer ENODEV from then on, as an unplugged
  // device's do.
  void unplug();
  void setBusy(Busy busy);
  const std::string& node() const;

  // The newest frame the sensor has finished by now (-1 before the first), and when frame n was
  // finished, in microseconds of the clock.
  long newestFrame() const;
  std::int64_t frameDoneUs(long n) const;
  double frameMs() const;

  int opens() const;            // opens answered so far
  int openDescriptors() const;  // descriptors open on the node now
  int mappings() const;         // buffer mappings not yet unmapped
  // Requests the device was asked and does not know (answered ENOTTY).
  std::vector<unsigned long> unknownRequests() const;

  // The frame number a picture of this camera carries, at any size; -1 when it carries none.
  static long numberIn(const eng::Image& picture);
};

}  // namespace test
