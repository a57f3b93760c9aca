// The desktop drivers of the native services: the browser for links, no share pop-ups, and the
// first readable video device as the camera (through libv4l2, which converts whatever the device
// delivers into RGB).
#include <SDL.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "../panels.h"
#include "../services.h"

namespace eng {

namespace {

class DesktopLinks : public LinkBackend {
 public:
  bool open(const std::string& link, std::string& error) override {
    // SDL_OpenURL gives 0 when the link was handed over, which does not prove that a page opened.
    if (SDL_OpenURL(link.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
  }
};

class DesktopShare : public ShareBackend {
 public:
  bool canShowService() override { return false; }
  bool canShowSheet() override { return false; }
};

// Repeats a call that a signal interrupted; other failures come back as -1 with errno set.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = v4l2_ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// An open video capture device delivering RGB frames of a fixed size.
class VideoDevice {
 public:
  ~VideoDevice() { close(); }

  // Opens the first device among /dev/video0.. that can capture; false when there is none.
  bool openFirst() {
    for (int i = 0; i < 16; ++i) {
      std::string path = "/dev/video" + std::to_string(i);
      struct stat st;
      // The numbers can have gaps, so a missing node is skipped and the search goes on up to
      // video15.
      if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
      if (openDevice(path)) return true;
    }
    return false;
  }

  // Reads one frame if one is ready. False with errno EAGAIN when none is ready yet.
  bool read(Image& out) {
    std::vector<std::uint8_t> rgb(frameBytes_);
    ssize_t n = v4l2_read(fd_, rgb.data(), rgb.size());
    // The signed cast lets the -1 of a failed read count as too short.
    if (n < ssize_t(std::size_t(width_) * std::size_t(height_) * 3)) return false;
    std::vector<std::uint8_t> rgba(std::size_t(width_) * std::size_t(height_) * 4);
    for (std::size_t y = 0; y < std::size_t(height_); ++y)
      for (std::size_t x = 0; x < std::size_t(width_); ++x) {
        // Rows may be padded, so the source steps by stride_ and the result by the bare width.
        // With a width of 1280 and a stride of 3840, pixel (2, 1) goes from byte 3846 to byte
        // 5128.
        const std::uint8_t* s = &rgb[y * stride_ + x * 3];
        std::uint8_t* d = &rgba[(y * std::size_t(width_) + x) * 4];
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
      }
    out = Image::pixels(width_, height_, std::move(rgba));
    return true;
  }

  void close() {
    if (fd_ >= 0) v4l2_close(fd_);
    fd_ = -1;
  }

 private:
  bool openDevice(const std::string& path) {
    // Non-blocking, so that a read with no frame ready fails with EAGAIN at once instead of
    // holding up the event loop.
    int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return false;
    v4l2_capability cap{};
    std::uint32_t caps = 0;
    // One camera can have several nodes, and capabilities covers them all; device_caps, when
    // given, tells what this node can do. If the query fails, caps stays 0 and the device is
    // refused below.
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0)
      caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = 1280;
    fmt.fmt.pix.height = 960;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may change the requested size and writes back what it will deliver, so the answer
    // is checked and kept, not the request.
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || xioctl(fd, VIDIOC_S_FMT, &fmt) != 0 ||
        fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 || fmt.fmt.pix.width == 0 || fmt.fmt.pix.height == 0 ||
        fmt.fmt.pix.width > 8192 || fmt.fmt.pix.height > 8192) {
      v4l2_close(fd);
      return false;
    }
    fd_ = fd;
    width_ = int(fmt.fmt.pix.width);
    height_ = int(fmt.fmt.pix.height);
    // Guards against fields smaller than the pixels need. At 1280 x 960 with both reported as 0,
    // the stride becomes 3840 and the frame 3686400 bytes.
    stride_ = std::max<std::size_t>(fmt.fmt.pix.bytesperline, std::size_t(width_) * 3);
    frameBytes_ = std::max<std::size_t>(fmt.fmt.pix.sizeimage, stride_ * std::size_t(height_));
    return true;
  }

  int fd_ = -1;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0, frameBytes_ = 0;
};

// The device is closed again on return, so asking does not keep the camera open.
bool anyVideoDevice() {
  VideoDevice d;
  return d.openFirst();
}

// The camera view over the app: the live picture, a take and a cancel button. Until the take,
// frames are read as they come; the take delivers the newest one.
class DesktopCamera : public CameraBackend {
 public:
  explicit DesktopCamera(ServiceHost host) : host_(std::move(host)) {}
  ~DesktopCamera() override { finish(Image(), false); }

  CameraAccess initialAccess() override { return anyVideoDevice() ? CameraAccess::Granted : CameraAccess::None; }

  void capture(std::function<void(Image)> done) override {
    done_ = std::move(done);
    // On failure done is called with an empty image before capture() returns.
    if (!device_.openFirst()) {
      host_.console("the camera cannot be opened");
      finish(Image(), true);
      return;
    }
    panels::EngineOwned owned(host_.loop);
    Display& d = host_.display;
    Rect screen = host_.screen();
    view_ = d.group(d.systemLayer());
    view_.setName("camera");
    Box back = panels::box(d, view_, screen, Color{0, 0, 0, 1});
    back.onTap(panels::swallow);
    back.onTouch(panels::swallowTouch);
    // Shown until the first frame arrives; showFrame() then hides it.
    status_ = panels::label(d, view_, "Camera", 28, Color{1, 1, 1, 1}, screen.x + screen.width / 2,
                            screen.y + screen.height / 2);
    // Until a frame has come latest_ is empty, the same result as Cancel gives.
    button(screen, "Take", -1, [this] { finish(latest_, true); });
    button(screen, "Cancel", 1, [this] { finish(Image(), true); });
    poll();
  }

  bool setNextResult(const std::string&, std::string& error) override {
    error = "camera-result is for headless runs";
    return false;
  }

 private:
  void button(Rect screen, const std::string& text, int side, std::function<void()> press) {
    Display& d = host_.display;
    Box b = d.rect(view_, 180, 70);
    b.setFill(Color{0.2f, 0.45f, 0.9f, 1});
    // A side of -1 is left and 1 is right: on a screen 1024 wide starting at 0, x is 382 or 642.
    float x = screen.x + screen.width / 2 + float(side) * 130;
    float y = screen.bottom() - 70;
    b.setPosition(x, y);
    b.onTap([press](Node, const TapEvent&) {
      press();
      return true;
    });
    panels::label(d, view_, text, 28, Color{1, 1, 1, 1}, x, y);
  }

  // Reads frames ten times a second while the view is up.
  void poll() {
    Image frame;
    if (device_.read(frame)) {
      latest_ = frame;
      showFrame(frame);
    } else if (errno != EAGAIN) {
      host_.console(std::string("the camera failed: ") + std::strerror(errno));
      finish(Image(), true);
      // Without this return the timer would be set again after finish() had closed the device.
      return;
    }
    panels::EngineOwned owned(host_.loop);
    timer_ = host_.loop.after(100, [this] { poll(); });
  }

  // The live picture, from a half-size copy of each frame (the take keeps the full one), fitted
  // into the screen above the buttons.
  void showFrame(const Image& frame) {
    Image preview = halfSize(frame);
    // Later frames reuse the picture at the place and size worked out from the first, since the
    // frame size is fixed while the device is open.
    if (live_.alive()) {
      live_.setImage(preview);
      return;
    }
    panels::EngineOwned owned(host_.loop);
    Rect screen = host_.screen();
    // The smaller ratio keeps the whole frame in view. A 1280 x 960 frame on a 1024 x 768 screen
    // gets min(0.8, 0.633), so it is drawn about 811 x 608, leaving the lowest 160 to the buttons.
    float k = std::min(screen.width / float(frame.width()), (screen.height - 160) / float(frame.height()));
    live_ = host_.display.picture(view_, preview, float(frame.width()) * k, float(frame.height()) * k);
    live_.setPosition(screen.x + screen.width / 2, screen.y + (screen.height - 160) / 2);
    status_.setVisible(false);
  }

  // Takes the top left pixel of each 2 x 2 block without averaging: preview pixel (3, 2) is frame
  // pixel (6, 4). A side of one pixel stays one.
  static Image halfSize(const Image& img) {
    int w = std::max(1, img.width() / 2), h = std::max(1, img.height() / 2);
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
    const auto& src = img.rgba();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        std::memcpy(&px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4],
                    &src[(std::size_t(y) * 2 * std::size_t(img.width()) + std::size_t(x) * 2) * 4], 4);
    return Image::pixels(w, h, std::move(px));
  }

  // Shared by the take, the cancel, failures and the destructor, which passes report as false to
  // drop the callback. The result comes by value, so a taken picture outlives the clearing of
  // latest_.
  void finish(Image result, bool report) {
    if (timer_) host_.loop.cancel(timer_);
    timer_ = 0;
    device_.close();
    view_.remove();
    view_ = Group();
    live_ = Picture();
    latest_ = Image();
    auto done = std::move(done_);
    // Emptied before the call, with the device and view already gone, so that done may start
    // another capture.
    done_ = nullptr;
    if (report && done) done(result);
  }

  ServiceHost host_;
  VideoDevice device_;
  std::function<void(Image)> done_;
  Group view_;
  Text status_;
  Picture live_;
  Image latest_;
  EventId timer_ = 0;
};

}  // namespace

std::unique_ptr<LinkBackend> makeDesktopLinks() { return std::make_unique<DesktopLinks>(); }
std::unique_ptr<ShareBackend> makeDesktopShare() { return std::make_unique<DesktopShare>(); }
std::unique_ptr<CameraBackend> makeDesktopCamera(ServiceHost host) { return std::make_unique<DesktopCamera>(host); }

}  // namespace eng
