// The fake capture device and this program's syscall() (see fake_camera.h).
#include "fake_camera.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace test {

namespace {

using RealSyscall = long (*)(long, ...);

// libc's syscall(). Resolved without a function-local static: the guard of one may itself wait
// through syscall().
std::atomic<RealSyscall> g_real{nullptr};

// Looks up libc's function on the first call and caches it. Two threads may both do the lookup,
// but they store the same pointer, so the cache needs no lock.
long forward(long number, long a, long b, long c, long d, long e, long f) {
  RealSyscall real = g_real.load(std::memory_order_acquire);
  if (!real) {
    real = reinterpret_cast<RealSyscall>(dlsym(RTLD_NEXT, "syscall"));
    g_real.store(real, std::memory_order_release);
  }
  return real(number, a, b, c, d, e, f);
}

// The clock used when no clockUs is given; describe() flags its timestamps as monotonic to match.
std::int64_t monotonicUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

constexpr unsigned kMaxBuffers = 8;
// Frame 65536 looks like frame 0 again, because only the low 16 bits are painted.
constexpr int kBits = 16;  // of a frame's number, as blocks across the top half

// Follows the convention of libc's syscall(): -1 as the result, with the reason in errno.
long fail(int error) {
  errno = error;
  return -1;
}

// The device: one node, the descriptors open on it, its buffers and its stream.
struct Device {
  std::string node;
  FakeCamera::Setup setup;
  std::function<std::int64_t()> clockUs;
  // Frame numbers count from here on the clock alone, whether or not the device is plugged in or
  // streaming.
  std::int64_t epochUs = 0;
  bool present = false;
  FakeCamera::Busy busy = FakeCamera::Busy::No;
  int opens = 0;
  // Descriptors handed out by an open and not yet closed. Calls on any other descriptor go on to
  // libc.
  std::set<int> fds;
  std::map<std::uintptr_t, std::size_t> maps;
  std::vector<unsigned long> unknown;

  // Buffers: one memory file of `count` slots of `slot` bytes, owned by the descriptor that
  // asked for them.
  int memfd = -1;
  std::uint8_t* memory = nullptr;
  std::size_t slot = 0;
  unsigned count = 0;
  // The descriptor whose VIDIOC_REQBUFS made the buffers, or -1. While it is set, other
  // descriptors cannot stream or set the format.
  int owner = -1;
  // With neither flag set, the buffer is in the client's hands and may be queued; `frame` is -1
  // until it is first filled.
  struct Buffer {
    bool queued = false, done = false;
    long frame = -1;
  };
  Buffer buffers[kMaxBuffers];
  std::deque<unsigned> queued, done;
  bool streaming = false;
  long handled = -1;  // the newest frame already given to a buffer or dropped

  std::size_t frameBytes() const { return std::size_t(setup.width) * std::size_t(setup.height) * 2; }
  std::int64_t now() const { return clockUs ? clockUs() : monotonicUs(); }
  // Frame n is complete one whole period after it starts, hence the -1. At 25 fps, 100000 us after
  // the epoch gives 2 - 1 = frame 1, which doneUs() puts at 80000 us; before 40000 us the result
  // is -1, no frame yet.
  long newestAt(std::int64_t t) const { return long((t - epochUs) * setup.fps / 1000000) - 1; }
  std::int64_t doneUs(long n) const { return epochUs + (std::int64_t(n) + 1) * 1000000 / setup.fps; }

  // What the sensor made since the last look: frames fill the queued buffers in order; the rest
  // are dropped.
  void catchUp() {
    // No thread makes frames: they are worked out from the clock when an ioctl arrives. With
    // `handled` at 4, the newest at 7 and two buffers queued, frames 5 and 6 are painted and 7 is
    // dropped.
    long newest = newestAt(now());
    if (streaming)
      for (long n = handled + 1; n <= newest && !queued.empty(); ++n) {
        unsigned i = queued.front();
        queued.pop_front();
        paint(memory + std::size_t(i) * slot, n);
        buffers[i].queued = false;
        buffers[i].done = true;
        buffers[i].frame = n;
        done.push_back(i);
      }
    // Moves past dropped frames too, so a buffer queued later gets a later frame and not one that
    // was missed. The max keeps a clock that steps back from delivering a frame twice.
    handled = std::max(handled, newest);
  }

  // YUYV: the top half carries the number as dark and light blocks, the bottom half is grey.
  void paint(std::uint8_t* p, long n) const {
    for (int y = 0; y < setup.height; ++y)
      for (int x = 0; x < setup.width; x += 2) {
        std::uint8_t luma = 128;
        // The highest bit is leftmost. At a width of 640 each block is 40 pixels wide, so frame 5
        // (binary 101) lights blocks 13 and 15 and leaves the others dark. numberIn() reads this
        // layout back, so the two must change together.
        if (y < setup.height / 2) luma = ((n >> (kBits - 1 - x * kBits / setup.width)) & 1) ? 235 : 16;
        std::uint8_t* q = p + (std::size_t(y) * std::size_t(setup.width) + std::size_t(x)) * 2;
        // Four bytes hold two pixels that share their colour values, which is why x steps by two;
        // 128 in both colour bytes means no colour.
        q[0] = luma;
        q[1] = 128;
        q[2] = luma;
        q[3] = 128;
      }
  }

  void freeBuffers() {
    // The unmapping needs the old `count`, so it comes before the reset. Mappings the client made
    // of the memory file are its own and outlive this.
    if (memory) munmap(memory, slot * count);
    if (memfd >= 0) close(memfd);
    memory = nullptr;
    memfd = -1;
    count = 0;
    owner = -1;
    streaming = false;
    queued.clear();
    done.clear();
    for (auto& b : buffers) b = Buffer{};
  }

  // Keeps the memory and the owner, unlike freeBuffers(). Filled buffers nobody fetched are
  // dropped, and each one can be queued again.
  void stopStream() {
    streaming = false;
    queued.clear();
    done.clear();
    for (unsigned i = 0; i < count; ++i) buffers[i].queued = buffers[i].done = false;
  }

  void fillFormat(v4l2_pix_format& pix) const {
    pix = v4l2_pix_format{};
    pix.width = std::uint32_t(setup.width);
    pix.height = std::uint32_t(setup.height);
    pix.pixelformat = V4L2_PIX_FMT_YUYV;
    pix.field = V4L2_FIELD_NONE;
    pix.bytesperline = std::uint32_t(setup.width * 2);
    pix.sizeimage = std::uint32_t(frameBytes());
    pix.colorspace = V4L2_COLORSPACE_SRGB;
  }

  void describe(unsigned i, v4l2_buffer& b) const {
    b.index = i;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    // The offset is the token the client passes back to mmap; answer() divides it by `slot` to
    // find the buffer.
    b.m.offset = std::uint32_t(std::size_t(i) * slot);
    b.length = std::uint32_t(frameBytes());
    b.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC |
              (buffers[i].queued ? V4L2_BUF_FLAG_QUEUED : 0u) | (buffers[i].done ? V4L2_BUF_FLAG_DONE : 0u);
    b.field = V4L2_FIELD_NONE;
    b.bytesused = buffers[i].frame >= 0 ? std::uint32_t(frameBytes()) : 0;
    b.sequence = std::uint32_t(std::max(0L, buffers[i].frame));
    // The time the frame was completed, not the time it was fetched, so a client that fetches late
    // can still tell the frame's age.
    std::int64_t t = buffers[i].frame >= 0 ? doneUs(buffers[i].frame) : 0;
    b.timestamp.tv_sec = t / 1000000;
    b.timestamp.tv_usec = t % 1000000;
  }

  long ioctl(int fd, unsigned long request, void* arg);
};

std::mutex g_lock;
Device* g_device = nullptr;  // guarded by g_lock
std::atomic<bool> g_active{false};

bool isCapture(std::uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE; }

// Runs with g_lock held, taken in syscall(). Once unplugged, every request fails with ENODEV, also
// on descriptors opened earlier.
long Device::ioctl(int fd, unsigned long request, void* arg) {
  if (!present) return fail(ENODEV);
  // Before the request is looked at, so that each one acts on the buffers as they stand at this
  // moment.
  catchUp();
  const bool captures = setup.caps & V4L2_CAP_VIDEO_CAPTURE;
  // Busy::AtStream stands in for another program that is streaming. It refuses setting the format,
  // asking for buffers and starting, while queries still work.
  const bool othersStream = busy == FakeCamera::Busy::AtStream || (owner >= 0 && owner != fd);
  // Request numbers are 32 bits wide, and one with its top bit set may arrive sign-extended in the
  // long. The cast drops the upper half so that the cases match.
  switch (static_cast<unsigned int>(request)) {
    case VIDIOC_QUERYCAP: {
      auto& cap = *static_cast<v4l2_capability*>(arg);
      cap = v4l2_capability{};
      std::strcpy(reinterpret_cast<char*>(cap.driver), "fake");
      std::strcpy(reinterpret_cast<char*>(cap.card), "Fake camera");
      std::strcpy(reinterpret_cast<char*>(cap.bus_info), "platform:fake");
      cap.version = 0x060100;
      cap.capabilities = setup.caps | V4L2_CAP_DEVICE_CAPS;
      cap.device_caps = setup.caps;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto& f = *static_cast<v4l2_fmtdesc*>(arg);
      // Failing at index 1 is how a client learns that the list has ended.
      if (!captures || !isCapture(f.type) || f.index != 0) return fail(EINVAL);
      // Kept aside because clearing the struct wipes the caller's own fields, which must be in the
      // answer.
      std::uint32_t index = f.index, type = f.type;
      f = v4l2_fmtdesc{};
      f.index = index;
      f.type = type;
      f.pixelformat = V4L2_PIX_FMT_YUYV;
      std::strcpy(reinterpret_cast<char*>(f.description), "YUYV 4:2:2");
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto& s = *static_cast<v4l2_frmsizeenum*>(arg);
      if (!captures || s.index != 0 || s.pixel_format != V4L2_PIX_FMT_YUYV) return fail(EINVAL);
      s.type = V4L2_FRMSIZE_TYPE_DISCRETE;
      s.discrete.width = std::uint32_t(setup.width);
      s.discrete.height = std::uint32_t(setup.height);
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto& i = *static_cast<v4l2_frmivalenum*>(arg);
      if (!captures || i.index != 0 || i.pixel_format != V4L2_PIX_FMT_YUYV || i.width != std::uint32_t(setup.width) ||
          i.height != std::uint32_t(setup.height))
        return fail(EINVAL);
      i.type = V4L2_FRMIVAL_TYPE_DISCRETE;
      i.discrete.numerator = 1;
      i.discrete.denominator = std::uint32_t(setup.fps);
      return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
      auto& f = *static_cast<v4l2_format*>(arg);
      if (!captures || !isCapture(f.type)) return fail(EINVAL);
      // Reading or trying a format is allowed at any time; only setting one counts as taking the
      // device.
      if (static_cast<unsigned int>(request) == VIDIOC_S_FMT && (othersStream || streaming)) return fail(EBUSY);
      fillFormat(f.fmt.pix);  // one size, one format: whatever is asked for
      return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto& p = *static_cast<v4l2_streamparm*>(arg);
      if (!captures || !isCapture(p.type)) return fail(EINVAL);
      p.parm.capture = v4l2_captureparm{};
      p.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      // Seconds per frame as a fraction, 1/fps. Setting another rate succeeds, but the answer
      // still gives the fixed one, so a client must read it back.
      p.parm.capture.timeperframe = v4l2_fract{1, std::uint32_t(setup.fps)};
      return 0;
    }
    case VIDIOC_QUERYCTRL: {
      // The controls libv4lcontrol would otherwise add in software (keeping their values in a
      // shared memory file): the device has them.
      auto& q = *static_cast<v4l2_queryctrl*>(arg);
      std::uint32_t id = q.id;
      if (id != V4L2_CID_AUTO_WHITE_BALANCE && id != V4L2_CID_HFLIP && id != V4L2_CID_VFLIP && id != V4L2_CID_GAMMA)
        return fail(EINVAL);
      q = v4l2_queryctrl{};
      q.id = id;
      q.type = id == V4L2_CID_GAMMA ? V4L2_CTRL_TYPE_INTEGER : V4L2_CTRL_TYPE_BOOLEAN;
      std::strcpy(reinterpret_cast<char*>(q.name), "Fake control");
      q.minimum = 0;
      q.maximum = id == V4L2_CID_GAMMA ? 2000 : 1;
      q.step = 1;
      q.default_value = id == V4L2_CID_GAMMA ? 1000 : 0;
      return 0;
    }
    case VIDIOC_G_INPUT:
      *static_cast<int*>(arg) = 0;
      return 0;
    case VIDIOC_ENUMINPUT: {
      auto& in = *static_cast<v4l2_input*>(arg);
      if (in.index != 0) return fail(EINVAL);
      in = v4l2_input{};
      std::strcpy(reinterpret_cast<char*>(in.name), "Camera");
      in.type = V4L2_INPUT_TYPE_CAMERA;
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto& r = *static_cast<v4l2_requestbuffers*>(arg);
      if (!captures || !isCapture(r.type) || r.memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
      // A running stream blocks this even for its owner, since the buffers being filled would be
      // freed below.
      if (othersStream || streaming) return fail(EBUSY);
      freeBuffers();
      // Asking for zero buffers is the way to give them up: the owner is already cleared, so
      // another descriptor may now ask.
      if (r.count == 0) return 0;
      // The client must read the count back: a request for 12 is granted 8.
      count = std::min(r.count, kMaxBuffers);
      std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
      // Rounded up to whole pages, because mmap takes only page-aligned offsets. With 4096-byte
      // pages, a 320x180 frame of 115200 bytes takes 29 pages, 118784 bytes.
      slot = (frameBytes() + page - 1) / page * page;
      memfd = memfd_create("fake-camera-buffers", MFD_CLOEXEC);
      if (memfd < 0 || ftruncate(memfd, off_t(slot * count)) != 0) return fail(ENOMEM);
      void* m = mmap(nullptr, slot * count, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
      if (m == MAP_FAILED) return fail(ENOMEM);
      memory = static_cast<std::uint8_t*>(m);
      owner = fd;
      r.count = count;
      r.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
      auto& b = *static_cast<v4l2_buffer*>(arg);
      if (!isCapture(b.type) || b.memory != V4L2_MEMORY_MMAP || b.index >= count) return fail(EINVAL);
      if (static_cast<unsigned int>(request) == VIDIOC_QBUF) {
        if (owner != fd) return fail(EBUSY);
        // Keeps each index in at most one of the two queues, and there only once. A filled buffer
        // has to be fetched before it can be queued again.
        if (buffers[b.index].queued || buffers[b.index].done) return fail(EINVAL);
        buffers[b.index].queued = true;
        queued.push_back(b.index);
      }
      describe(b.index, b);
      return 0;
    }
    case VIDIOC_DQBUF: {
      auto& b = *static_cast<v4l2_buffer*>(arg);
      if (!isCapture(b.type) || b.memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
      if (owner != fd) return fail(EBUSY);
      if (!streaming) return fail(EINVAL);
      if (done.empty()) return fail(EAGAIN);  // answered as a non-blocking descriptor
      // Oldest first. The index the caller passed is ignored; describe() writes the one chosen.
      unsigned i = done.front();
      done.pop_front();
      buffers[i].done = false;
      describe(i, b);
      return 0;
    }
    case VIDIOC_STREAMON:
      // With no buffers the owner is -1, so starting before VIDIOC_REQBUFS is refused here as
      // well.
      if (othersStream || owner != fd) return fail(EBUSY);
      if (!streaming) {
        streaming = true;
        handled = newestAt(now());  // the stream starts with the next frame
      }
      return 0;
    case VIDIOC_STREAMOFF:
      if (owner != fd) return fail(EBUSY);
      // Also succeeds when nothing is streaming, and then takes back the buffers queued ahead of a
      // start.
      stopStream();
      return 0;
    default:
      // Recorded so that a test can see, through unknownRequests(), what a client asked for that
      // the fake does not answer.
      unknown.push_back(request);
      return fail(ENOTTY);
  }
}

// Answers a call of the device's; `handled` false sends it on to libc (a close or an unmapping
// of the device's is also done for real).
long answer(Device& d, long number, const long (&arg)[6], bool& handled) {
  // A return inside the switch is the final answer; a break reaches the end, where this is set to
  // false.
  handled = true;
  const long a = arg[0], b = arg[1], c = arg[2], e = arg[4];
  const auto path = [&](long p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string(); };
  switch (number) {
    case SYS_open:
    case SYS_openat: {
      // The path must equal the node's text exactly. For openat the directory descriptor is not
      // looked at, so a relative path to the node is not recognised.
      if ((number == SYS_open ? path(a) : path(b)) != d.node) break;
      if (!d.present) return fail(ENOENT);
      if (d.busy == FakeCamera::Busy::AtOpen) return fail(EBUSY);
      // A descriptor of this process's own that nothing else uses: a memory file.
      int fd = memfd_create("fake-camera", MFD_CLOEXEC);
      if (fd < 0) return -1;
      d.fds.insert(fd);
      ++d.opens;
      return fd;
    }
    case SYS_close:
      if (!d.fds.count(int(a))) break;
      // Forgotten before the real close, since the number may be reused by an unrelated file as
      // soon as that is done.
      d.fds.erase(int(a));
      // The buffers' memory stays until the next VIDIOC_REQBUFS or the camera's end, so the
      // client's mappings remain usable after the close.
      if (d.owner == int(a)) {
        d.stopStream();
        d.owner = -1;
      }
      break;  // and closed for real
    case SYS_ioctl:
      if (!d.fds.count(int(a))) break;
      return d.ioctl(int(a), static_cast<unsigned long>(b), reinterpret_cast<void*>(c));
    case SYS_read:
      if (!d.fds.count(int(a))) break;
      return fail(d.present ? EINVAL : ENODEV);  // streaming only
    case SYS_mmap: {
      if (!d.fds.count(int(e))) break;
      if (!d.present) return fail(ENODEV);
      std::size_t length = std::size_t(b), offset = std::size_t(arg[5]);
      // Testing `memory` first also avoids dividing by a `slot` of zero before any buffers exist.
      // With slots of 118784 bytes, offset 237568 is buffer 2.
      if (!d.memory || offset % d.slot != 0 || offset / d.slot >= d.count || length > d.slot) return fail(EINVAL);
      // Must be forward() and not syscall(): g_lock is held here, and syscall() would try to take
      // it a second time.
      long m = forward(SYS_mmap, a, b, c, arg[3], d.memfd, arg[5]);  // the buffer's part of the memory file
      if (m != -1) d.maps[std::uintptr_t(m)] = length;
      return m;
    }
    case SYS_munmap:
      // Found by start address alone; an address that is not the device's erases nothing.
      d.maps.erase(std::uintptr_t(a));
      break;
    default:
      break;
  }
  handled = false;
  return 0;
}

}  // namespace

// The camera starts unplugged. There is one global device, so only one FakeCamera may live at a
// time.
FakeCamera::FakeCamera(const std::string& folder, Setup setup, std::function<std::int64_t()> clockUs) {
  auto* d = new Device;
  d->node = folder + "/video0";
  d->setup = setup;
  d->clockUs = std::move(clockUs);
  // After clockUs is set, because now() reads it.
  d->epochUs = d->now();
  std::lock_guard<std::mutex> hold(g_lock);
  g_device = d;
  g_active = true;
}

FakeCamera::~FakeCamera() {
  std::lock_guard<std::mutex> hold(g_lock);
  // A thread that saw g_active as true may already be waiting for the lock; it then finds g_device
  // null and goes on to libc.
  g_active = false;
  if (g_device->present) ::unlink(g_device->node.c_str());
  g_device->freeBuffers();
  delete g_device;
  g_device = nullptr;
}

// Returns true without doing anything if already plugged in. `why` is written only on failure, and
// `present` is set only once the node exists.
bool FakeCamera::plug(std::string& why) {
  std::lock_guard<std::mutex> hold(g_lock);
  Device& d = *g_device;
  if (d.present) return true;
  if (::mknod(d.node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    why = "cannot make the device node " + d.node + ": " + std::strerror(errno) + " (making one needs root)";
    return false;
  }
  d.present = true;
  return true;
}

// Open descriptors stay listed: their ioctl, read and mmap calls now fail with ENODEV, while
// closing and unmapping still work, as for a device pulled out in use.
void FakeCamera::unplug() {
  std::lock_guard<std::mutex> hold(g_lock);
  Device& d = *g_device;
  if (!d.present) return;
  ::unlink(d.node.c_str());
  d.present = false;
}

void FakeCamera::setBusy(Busy busy) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_device->busy = busy;
}

// Needs no lock, as the path is fixed at construction. The reference is valid only while the
// camera lives.
const std::string& FakeCamera::node() const { return g_device->node; }

// Taken from the clock alone, so it may name a frame that was dropped or never delivered; -1
// before the first is complete.
long FakeCamera::newestFrame() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_device->newestAt(g_device->now());
}

std::int64_t FakeCamera::frameDoneUs(long n) const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_device->doneUs(n);
}

double FakeCamera::frameMs() const { return 1000.0 / g_device->setup.fps; }

// Counts successful opens over the camera's whole life and does not fall on a close;
// openDescriptors() gives those still open.
int FakeCamera::opens() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_device->opens;
}

int FakeCamera::openDescriptors() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return int(g_device->fds.size());
}

int FakeCamera::mappings() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return int(g_device->maps.size());
}

std::vector<unsigned long> FakeCamera::unknownRequests() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_device->unknown;
}

// Gives the low 16 bits of the frame's number, or -1 if the picture does not look like one of
// these frames. One channel is enough, as the frames are grey.
long FakeCamera::numberIn(const eng::Image& picture) {
  if (picture.empty() || !picture.inMemory()) return -1;
  const auto& px = picture.rgba();
  auto red = [&](int x, int y) { return px[(std::size_t(y) * std::size_t(picture.width()) + std::size_t(x)) * 4]; };
  int grey = red(picture.width() / 2, picture.height() * 3 / 4);
  // Upside down, this spot would fall on a dark or light block and be refused. The wide limits
  // leave room for colour conversion and scaling.
  if (grey < 90 || grey > 170) return -1;
  long n = 0;
  for (int i = 0; i < kBits; ++i) {
    // Samples the middle of each block, away from edges blurred by scaling: at a width of 640, x
    // is 20, 60 and so on up to 620. A mirrored picture is not detected: frame 5 would read as
    // 40960.
    int v = red((2 * i + 1) * picture.width() / (2 * kBits), picture.height() / 4);
    if (v > 60 && v < 190) return -1;  // neither dark nor light: not a frame of this camera
    n = n << 1 | (v >= 190 ? 1 : 0);
  }
  return n;
}

}  // namespace test

// This program's syscall(): the fake device's calls are answered above, every other goes on.
extern "C" long syscall(long number, ...) noexcept {
  // Six arguments, as many as a system call takes (libc's syscall() passes six on too).
  long arg[6];
  va_list ap;
  va_start(ap, number);
  for (long& x : arg) x = va_arg(ap, long);
  va_end(ap);
  using namespace test;
  // Without a camera, calls pass through and never touch the lock.
  if (g_active.load(std::memory_order_acquire)) {
    switch (number) {
      case SYS_open:
      case SYS_openat:
      case SYS_close:
      case SYS_ioctl:
      case SYS_read:
      case SYS_mmap:
      case SYS_munmap: {
        // Held only inside this case. The break releases it before forward(), so a real read that
        // blocks does not stall other threads.
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_device) {
          bool handled = false;
          long r = answer(*g_device, number, arg, handled);
          if (handled) return r;
        }
        break;
      }
      default:
        break;
    }
  }
  return forward(number, arg[0], arg[1], arg[2], arg[3], arg[4], arg[5]);
}
