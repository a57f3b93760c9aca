// The desktop drivers of the native services: the browser for links, no share pop-ups, and the
// first video capture device as the camera (through libv4l2, which converts whatever the device
// delivers into RGB).
#include <SDL.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

std::uint32_t capsOf(const v4l2_capability& cap) {
  return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// The video device nodes of a folder (video0, video1, ...), in number order.
std::vector<std::string> videoNodes(const std::string& folder) {
  std::vector<std::pair<unsigned long, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() <= 5 || name.size() > 9 || name.compare(0, 5, "video") != 0 ||
        !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    struct stat st;
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    found.emplace_back(std::stoul(name.substr(5)), it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// Whether a node is a video capture device: it says so, or another program holds it (a device
// that refuses to be opened while it is busy).
bool capturesVideo(const std::string& path) {
  int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) return errno == EBUSY;
  v4l2_capability cap{};
  bool yes = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && (capsOf(cap) & V4L2_CAP_VIDEO_CAPTURE);
  v4l2_close(fd);
  return yes;
}

// An open video capture device delivering RGB frames of a fixed size, at its own frame rate.
class VideoDevice {
 public:
  ~VideoDevice() { close(); }

  // Opens the first device of the folder that captures; false with the reason (empty when the
  // folder has no video device at all).
  bool openFirst(const std::string& folder, std::string& why) {
    why.clear();
    for (const std::string& path : videoNodes(folder)) {
      std::string reason;
      if (open(path, reason)) return true;
      if (why.empty()) why = path + ": " + reason;
    }
    return false;
  }

  enum class Read { Frame, None, Failed };
  // Reads every frame that is ready, keeping the newest; Failed with `error()` when the device
  // failed (unplugged, say). A device queues a few frames: reading one a turn would show the
  // oldest of them.
  Read readNewest() {
    bool got = false;
    for (int i = 0; i < kMaxReads; ++i) {
      ssize_t n = v4l2_read(fd_, spare_.data(), spare_.size());
      if (n < 0) {
        if (errno == EAGAIN) break;
        error_ = errno;
        return Read::Failed;
      }
      if (std::size_t(n) < stride_ * std::size_t(height_ - 1) + std::size_t(width_) * 3) continue;  // short
      std::swap(spare_, newest_);
      got = hasFrame_ = true;
    }
    return got ? Read::Frame : Read::None;
  }
  int error() const { return error_; }
  bool hasFrame() const { return hasFrame_; }
  // How often frames come, in ms.
  double frameMs() const { return frameMs_; }

  // The newest frame as a picture: whole, or every other pixel of every other row.
  Image picture(int step = 1) const {
    int w = std::max(1, width_ / step), h = std::max(1, height_ / step);
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t y = 0; y < std::size_t(h); ++y)
      for (std::size_t x = 0; x < std::size_t(w); ++x) {
        const std::uint8_t* s = &newest_[y * std::size_t(step) * stride_ + x * std::size_t(step) * 3];
        std::uint8_t* d = &rgba[(y * std::size_t(w) + x) * 4];
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
      }
    return Image::pixels(w, h, std::move(rgba));
  }

  void close() {
    if (fd_ >= 0) v4l2_close(fd_);
    fd_ = -1;
    hasFrame_ = false;
    newest_.clear();
    spare_.clear();
  }

 private:
  static constexpr int kMaxReads = 16;  // a turn never spins on a device that keeps delivering

  bool open(const std::string& path, std::string& why) {
    int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
      why = std::strerror(errno);
      return false;
    }
    auto fail = [&](std::string reason) {
      why = std::move(reason);
      v4l2_close(fd);
      return false;
    };
    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0 || !(capsOf(cap) & V4L2_CAP_VIDEO_CAPTURE))
      return fail("not a video capture device");
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = 1280;
    fmt.fmt.pix.height = 960;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd, VIDIOC_S_FMT, &fmt) != 0) return fail(std::strerror(errno));
    if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 || fmt.fmt.pix.width == 0 || fmt.fmt.pix.height == 0 ||
        fmt.fmt.pix.width > 8192 || fmt.fmt.pix.height > 8192)
      return fail("no usable picture format");
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const v4l2_fract& tpf = parm.parm.capture.timeperframe;
    frameMs_ = xioctl(fd, VIDIOC_G_PARM, &parm) == 0 && tpf.numerator > 0 && tpf.denominator > 0
                   ? 1000.0 * tpf.numerator / tpf.denominator
                   : 1000.0 / 30;
    fd_ = fd;
    width_ = int(fmt.fmt.pix.width);
    height_ = int(fmt.fmt.pix.height);
    stride_ = std::max<std::size_t>(fmt.fmt.pix.bytesperline, std::size_t(width_) * 3);
    std::size_t bytes = std::max<std::size_t>(fmt.fmt.pix.sizeimage, stride_ * std::size_t(height_));
    newest_.assign(bytes, 0);
    spare_.assign(bytes, 0);
    hasFrame_ = false;
    return true;
  }

  int fd_ = -1;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0;
  double frameMs_ = 1000.0 / 30;
  std::vector<std::uint8_t> newest_, spare_;  // RGB rows
  bool hasFrame_ = false;
  int error_ = 0;
};

// The camera view over the app: the live picture, a take and a cancel button. While it is up the
// frames are taken as they come, at the device's own rate; the take delivers the newest one at
// the press, or the first one to come when none has yet.
class DesktopCamera : public CameraBackend {
 public:
  DesktopCamera(ServiceHost host, std::string folder) : host_(std::move(host)), folder_(std::move(folder)) {}
  ~DesktopCamera() override { finish(Image(), false); }

  CameraAccess access() override {
    for (const std::string& path : videoNodes(folder_))
      if (capturesVideo(path)) return CameraAccess::Granted;
    return CameraAccess::None;
  }

  void capture(std::function<void(Image)> done) override {
    done_ = std::move(done);
    std::string why;
    if (!device_.openFirst(folder_, why)) {
      host_.console(why.empty() ? "the camera cannot be opened" : "the camera cannot be opened: " + why);
      finish(Image(), true);
      return;
    }
    panels::EngineOwned owned(host_.loop);
    Display& d = host_.display;
    Rect screen = host_.screen();
    view_ = d.group(d.systemLayer());
    view_.setName("camera");
    view_.onKey([this](Node, Key k) {
      if (k == Key::Escape)
        finish(Image(), true);
      else
        take();
    });
    Box back = panels::box(d, view_, screen, Color{0, 0, 0, 1});
    back.onTap(panels::swallow);
    back.onTouch(panels::swallowTouch);
    status_ = panels::label(d, view_, "Camera", 28, Color{1, 1, 1, 1}, screen.x + screen.width / 2,
                            screen.y + screen.height / 2);
    button(screen, "Take", -1, [this] { take(); });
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

  // Looks for frames twice a frame's time, so that each is shown soon after it is made.
  void poll() {
    if (!readFrames()) return;
    panels::EngineOwned owned(host_.loop);
    Ms every = std::clamp<Ms>(Ms(device_.frameMs() / 2), 5, 100);
    timer_ = host_.loop.after(every, [this] { poll(); });
  }

  // Takes the frames that are ready and shows the newest; false when the capture ended (the
  // camera failed, or the frame a take waited for came).
  bool readFrames() {
    switch (device_.readNewest()) {
      case VideoDevice::Read::Failed:
        host_.console(std::string("the camera failed: ") + std::strerror(device_.error()));
        finish(Image(), true);
        return false;
      case VideoDevice::Read::None:
        return true;
      case VideoDevice::Read::Frame:
        if (taking_) {
          finish(device_.picture(), true);
          return false;
        }
        showFrame();
        return true;
    }
    return true;
  }

  void take() {
    if (!readFrames()) return;
    if (device_.hasFrame())
      finish(device_.picture(), true);
    else
      taking_ = true;  // the first frame to come is the picture
  }

  // The live picture, from a half-size copy of each frame (the take keeps the full one), fitted
  // into the screen above the buttons.
  void showFrame() {
    Image preview = device_.picture(2);
    if (live_.alive()) {
      live_.setImage(preview);
      return;
    }
    panels::EngineOwned owned(host_.loop);
    Rect screen = host_.screen();
    float k = std::min(screen.width / float(preview.width()), (screen.height - 160) / float(preview.height()));
    live_ = host_.display.picture(view_, preview, float(preview.width()) * k, float(preview.height()) * k);
    live_.setPosition(screen.x + screen.width / 2, screen.y + (screen.height - 160) / 2);
    status_.setVisible(false);
  }

  void finish(Image result, bool report) {
    if (timer_) host_.loop.cancel(timer_);
    timer_ = 0;
    device_.close();
    view_.remove();
    view_ = Group();
    live_ = Picture();
    taking_ = false;
    auto done = std::move(done_);
    done_ = nullptr;
    if (report && done) done(result);
  }

  ServiceHost host_;
  std::string folder_;
  VideoDevice device_;
  std::function<void(Image)> done_;
  Group view_;
  Text status_;
  Picture live_;
  bool taking_ = false;
  EventId timer_ = 0;
};

}  // namespace

std::unique_ptr<LinkBackend> makeDesktopLinks() { return std::make_unique<DesktopLinks>(); }
std::unique_ptr<ShareBackend> makeDesktopShare() { return std::make_unique<DesktopShare>(); }
std::unique_ptr<CameraBackend> makeDesktopCamera(ServiceHost host, std::string folder) {
  return std::make_unique<DesktopCamera>(std::move(host), std::move(folder));
}

}  // namespace eng
