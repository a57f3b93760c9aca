// The desktop camera driver end to end on a fake capture device (tests/fake_camera.h): the real
// driver, libv4l2 and its conversion, with the device answered in this program. The engine runs
// the desktop drivers without a window, in virtual time, and the device's clock is the engine's,
// so that which frame is shown or taken is exact; one test runs in a window in real time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "fake_camera.h"
#include "harness.h"

using namespace eng;
using test::FakeCamera;

namespace {

// A device folder with the fake camera in it, and an engine with the desktop drivers looking there.
struct Rig {
  explicit Rig(FakeCamera::Setup setup = {}, bool realTime = false)
      : fake(devices.path(), setup, realTime ? std::function<std::int64_t()>() : [this] {
          return engine ? std::int64_t(engine->now()) * 1000 : 0;
        }) {}
  ~Rig() { engine.reset(); }  // the driver lets go of the device before the device goes

  // Plugs the camera in; false (with `why`) where device nodes cannot be made.
  bool plugged() { return fake.plug(why); }

  Engine& e() {
    if (!engine) {
      EngineOptions o = test::headlessOptions(docs.path());
      o.headless = false;  // the desktop drivers; no window is opened unless a test opens one
      o.services.cameraFolder = devices.path();
      engine = std::make_unique<Engine>(o);
    }
    return *engine;
  }

  // Starts a capture; what it delivers is kept, with the time.
  void capture() {
    e().start([this] {
      e().camera().capture([this](Image img) {
        results.push_back(img);
        resultTimes.push_back(e().now());
      });
    });
  }

  // The live view's picture (empty while none is shown), and whether the view is up.
  Image live() {
    Image out;
    e().display().forEachNode([&](const detail::NodeImpl& n) {
      if (n.kind == NodeKind::Picture && n.parent && n.parent->name == "camera") out = n.image;
    });
    return out;
  }
  bool viewUp() {
    bool up = false;
    e().display().forEachNode([&](const detail::NodeImpl& n) { up = up || (n.name == "camera" && !n.dead); });
    return up;
  }

  // The view's buttons, as the driver lays them out on the visible screen.
  Point button(int side) {
    const StageMetrics& s = e().stage();
    Rect screen{(s.W - s.BW) / 2, (s.H - s.BH) / 2, s.BW, s.BH};
    return {screen.x + screen.width / 2 + float(side) * 130, screen.bottom() - 70};
  }
  void tapTake() { e().tap(button(-1).x, button(-1).y); }
  void tapCancel() { e().tap(button(1).x, button(1).y); }

  // How old frame n is at the engine's time, in ms.
  double ageMs(long n) { return double(e().now()) - double(fake.frameDoneUs(n)) / 1000.0; }

  std::vector<std::string> lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : e().trace().lines())
      if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
    return out;
  }
  // The device is let go: no descriptor open, no buffer mapped.
  void expectReleased() {
    EXPECT_EQ(fake.openDescriptors(), 0);
    EXPECT_EQ(fake.mappings(), 0);
  }

  test::TempDir devices, docs;
  std::unique_ptr<Engine> engine;
  FakeCamera fake;
  std::string why;
  std::vector<Image> results;
  std::vector<Ms> resultTimes;
};

}  // namespace

// The live view shows each frame of the device soon after it is made, at the device's own rate.
TEST(DesktopCamera, TheLiveViewFollowsTheDevice) {
  for (int fps : {15, 30, 60}) {
    SCOPED_TRACE(fps);
    Rig r({320, 240, fps});
    if (!r.plugged()) GTEST_SKIP() << r.why;
    r.capture();
    long last = -1;
    int shown = 0;
    double lagSum = 0, lagMax = 0;
    for (Ms t = 1; t <= 2000; ++t) {
      r.e().advance(1);
      long n = FakeCamera::numberIn(r.live());
      if (n == last) continue;
      ASSERT_GT(n, last) << "at " << t << " ms";
      last = n;
      if (t < 1000) continue;  // one second of a running view is measured
      ++shown;
      lagSum += r.ageMs(n);
      lagMax = std::max(lagMax, r.ageMs(n));
    }
    EXPECT_GE(shown, fps - 1);
    EXPECT_LE(shown, fps + 1);
    EXPECT_LE(lagMax, r.fake.frameMs()) << "a frame is shown within a frame's time";
    std::printf("%d fps: %d frames shown in a second, %.1f ms behind the device on average, %.1f ms at most\n", fps,
                shown, lagSum / shown, lagMax);
    EXPECT_TRUE(r.viewUp());
    EXPECT_TRUE(r.results.empty());
  }
}

// A take delivers the full-size frame that was newest at the press, however it is pressed.
TEST(DesktopCamera, TakeDeliversTheNewestFrame) {
  struct Case {
    const char* how;
    Ms at;
  };
  double ageMax = 0;
  for (const Case& c : {Case{"take", 500}, Case{"enter", 517}, Case{"space", 1033}, Case{"take", 1999}}) {
    SCOPED_TRACE(std::string(c.how) + " at " + std::to_string(c.at));
    Rig r;
    if (!r.plugged()) GTEST_SKIP() << r.why;
    r.capture();
    r.e().advanceTo(c.at);
    long newest = r.fake.newestFrame();
    if (std::string(c.how) == "take") r.tapTake();
    if (std::string(c.how) == "enter") r.e().input().key(Key::Enter);
    if (std::string(c.how) == "space") r.e().input().key(Key::Space);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.resultTimes[0], c.at);
    ASSERT_EQ(r.results[0].width(), 320);
    EXPECT_EQ(r.results[0].height(), 240);
    long n = FakeCamera::numberIn(r.results[0]);
    EXPECT_EQ(n, newest);
    EXPECT_LE(r.ageMs(n), 2 * r.fake.frameMs());
    ageMax = std::max(ageMax, r.ageMs(n));
    EXPECT_EQ(r.lines("camera"), (std::vector<std::string>{"camera capture", "camera picture 320x240"}));
    EXPECT_FALSE(r.viewUp());
    r.expectReleased();
  }
  std::printf("the take's picture was at most %.1f ms old at the press\n", ageMax);
}

// A take pressed before the first frame waits for it and delivers it.
TEST(DesktopCamera, TakeBeforeTheFirstFrame) {
  for (const char* how : {"take", "enter"}) {
    SCOPED_TRACE(how);
    Rig r;
    if (!r.plugged()) GTEST_SKIP() << r.why;
    r.e().advanceTo(10);
    long before = r.fake.newestFrame();
    r.capture();
    EXPECT_FALSE(FakeCamera::numberIn(r.live()) >= 0);
    if (std::string(how) == "take")
      r.tapTake();
    else
      r.e().input().key(Key::Enter);
    EXPECT_TRUE(r.results.empty());
    EXPECT_TRUE(r.viewUp());
    r.e().advance(100);
    ASSERT_EQ(r.results.size(), 1u);
    ASSERT_FALSE(r.results[0].empty());
    long n = FakeCamera::numberIn(r.results[0]);
    EXPECT_EQ(n, before + 1) << "the stream's first frame";
    EXPECT_LE(r.resultTimes[0] - r.fake.frameDoneUs(n) / 1000, Ms(r.fake.frameMs())) << "delivered as it comes";
    r.expectReleased();
  }
}

// Cancel delivers none and lets the device go; the next capture has it again.
TEST(DesktopCamera, CancelDeliversNone) {
  for (const char* how : {"cancel", "escape"}) {
    SCOPED_TRACE(how);
    Rig r;
    if (!r.plugged()) GTEST_SKIP() << r.why;
    r.capture();
    r.e().advance(300);
    EXPECT_GE(FakeCamera::numberIn(r.live()), 0);
    if (std::string(how) == "cancel")
      r.tapCancel();
    else
      r.e().input().key(Key::Escape);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_TRUE(r.results[0].empty());
    EXPECT_FALSE(r.viewUp());
    r.expectReleased();
    r.capture();
    r.e().advance(300);
    r.e().input().key(Key::Enter);
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_GE(FakeCamera::numberIn(r.results[1]), 0);
    EXPECT_EQ(r.lines("camera"), (std::vector<std::string>{"camera capture", "camera cancel", "camera capture",
                                                           "camera picture 320x240"}));
  }
}

// A camera another program holds is still a camera: a capture then gives one console line and no
// picture, and once the camera is free the next capture has it.
TEST(DesktopCamera, ABusyCameraIsTriedAgainAtTheNextCapture) {
  struct Case {
    const char* name;
    FakeCamera::Busy busy;
    bool atLaunch;
  };
  for (const Case& c : {Case{"busy at launch, opens", FakeCamera::Busy::AtStream, true},
                        Case{"busy at launch, will not open", FakeCamera::Busy::AtOpen, true},
                        Case{"busy at the capture", FakeCamera::Busy::AtStream, false}}) {
    SCOPED_TRACE(c.name);
    Rig r;
    if (!r.plugged()) GTEST_SKIP() << r.why;
    if (c.atLaunch) r.fake.setBusy(c.busy);
    EXPECT_TRUE(r.e().camera().hasCamera());
    EXPECT_TRUE(r.e().camera().mayUse());
    r.fake.setBusy(c.busy);
    r.capture();
    r.e().advance(100);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_TRUE(r.results[0].empty());
    EXPECT_FALSE(r.viewUp());
    EXPECT_EQ(r.lines("console"),
              std::vector<std::string>{"console the camera cannot be opened: " + r.fake.node() + ": Device or resource busy"});
    r.expectReleased();
    r.fake.setBusy(FakeCamera::Busy::No);
    r.capture();
    r.e().advance(100);
    r.e().input().key(Key::Enter);
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_GE(FakeCamera::numberIn(r.results[1]), 0);
  }
}

// A camera unplugged during a capture ends it with one console line and no picture; the queries
// then find no camera, and find it again once it is plugged back in.
TEST(DesktopCamera, TheDeviceVanishingMidCapture) {
  Rig r;
  if (!r.plugged()) GTEST_SKIP() << r.why;
  r.capture();
  r.e().advance(200);
  EXPECT_GE(FakeCamera::numberIn(r.live()), 0);
  r.fake.unplug();
  r.e().advance(50);
  ASSERT_EQ(r.results.size(), 1u);
  EXPECT_TRUE(r.results[0].empty());
  EXPECT_FALSE(r.viewUp());
  EXPECT_EQ(r.lines("console"), std::vector<std::string>{"console the camera failed: No such device"});
  EXPECT_EQ(r.lines("camera"), (std::vector<std::string>{"camera capture", "camera cancel"}));
  r.expectReleased();
  EXPECT_FALSE(r.e().camera().hasCamera());
  ASSERT_TRUE(r.plugged()) << r.why;
  EXPECT_TRUE(r.e().camera().hasCamera()) << "a camera plugged in later is found at the next query";
}

// The device is asked when the app first asks about the camera, not when the engine is built; a
// folder without a capture device has no camera.
TEST(DesktopCamera, TheQueriesAskTheDevice) {
  struct Case {
    const char* name;
    std::uint32_t caps;
    bool plug;
    bool camera;
  };
  for (const Case& c : {Case{"a capture device", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, true, true},
                        Case{"an output device", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, true, false},
                        Case{"no device", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, false, false}}) {
    SCOPED_TRACE(c.name);
    Rig r({320, 240, 30, c.caps});
    if (c.plug && !r.plugged()) GTEST_SKIP() << r.why;
    r.e();
    EXPECT_EQ(r.fake.opens(), 0) << "building the engine asks the device nothing";
    EXPECT_EQ(r.e().camera().hasCamera(), c.camera);
    EXPECT_EQ(r.e().camera().mayUse(), c.camera);
    EXPECT_FALSE(r.e().camera().canRequestPermission());
    EXPECT_EQ(r.fake.opens() > 0, c.plug);
    r.expectReleased();
  }
}

// Closing the window during a capture ends the run with the view still up; the engine's end lets
// the device go and reports nothing.
TEST(DesktopCamera, TheWindowClosedDuringACapture) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  Rig r({}, true);
  if (!r.plugged()) GTEST_SKIP() << r.why;
  bool framesCame = false;
  r.capture();
  r.e().start([&] {
    r.e().timers().after(300, [&] {
      framesCame = FakeCamera::numberIn(r.live()) >= 0;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    r.e().timers().after(5000, [&] { r.e().requestQuit(); });  // never hang
  });
  EXPECT_EQ(r.e().runWindow(), 0);
  EXPECT_TRUE(framesCame);
  EXPECT_TRUE(r.results.empty());
  EXPECT_GT(r.fake.mappings(), 0);
  r.engine.reset();
  EXPECT_TRUE(r.results.empty());
  r.expectReleased();
}
