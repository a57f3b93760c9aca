// The native services headless: alerts and their modality, the permission pop-up and the camera,
// links and the web pop-up, share, and their options and script commands.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/engine.h"
#include "engine/images.h"
#include "engine/runner.h"
#include "harness.h"

using namespace eng;

namespace {

// Fixture for a headless engine whose services are set per test. Checks read the engine's trace
// rather than any real dialog, browser or share sheet, so the wording of trace lines is part of
// what these tests pin down.
class Services : public ::testing::Test {
 protected:
  explicit Services(ServiceOptions services = {}) : engine_(options(services)) {}
  EngineOptions options(ServiceOptions services) {
    EngineOptions o = test::headlessOptions(docs_.path());
    o.services = services;
    return o;
  }
  // Lines of the trace that start with one of the services' words, without their times.
  std::vector<std::string> lines(const std::string& prefix) {
    // A match at position 0 makes this a starts-with test, so "alert" also picks up "alert-close"
    // lines. Callers that want only the opening line have to ask before the alert is closed.
    std::vector<std::string> out;
    for (const auto& l : e().trace().lines())
      if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
    return out;
  }
  // Runs script text against the engine; returns "" or the error.
  std::string run(const std::string& text) {
    // Parse errors and run errors come back through the same string, so a caller can check either
    // kind with one comparison.
    std::string error;
    auto script = parseScript(text, error);
    if (!script) return error;
    return runScript(e(), *script, error) == 0 ? "" : error;
  }
  Engine& e() { return engine_; }

  // Declared before engine_ because members are built in this order, and options() reads
  // docs_.path() while engine_ is being constructed. The folder also outlives the engine on the
  // way down.
  test::TempDir docs_;
  Engine engine_;
};

// A scene's screen: an owner with a full-screen rectangle that counts the taps reaching it.
struct Screen {
  // The scope makes the box and its handlers belong to this screen's owner. The handlers capture
  // `this`, so a Screen must stay at one address while its box can still receive events.
  explicit Screen(Engine& e) : owner(std::make_shared<Owner>("screen")) {
    EventLoop::OwnerScope scope(e.loop(), owner);
    Box b = e.display().rect(e.display().sceneLayer(), 1024, 768);
    b.setPosition(512, 384);
    b.onTap([this](Node, const TapEvent&) {
      ++taps;
      return true;
    });
    b.onTouch([this](Node, const TouchEvent&) {
      ++touches;
      return true;
    });
  }
  // Held by the screen itself, so destroying a Screen lets its owner go. The tests use that to
  // play a screen that has left while a service still has an answer for it.
  std::shared_ptr<Owner> owner;
  int taps = 0;
  int touches = 0;
};

// Gives the point to tap for a button's rectangle: {0, 0, 100, 60} yields (50, 30).
Point middle(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

// Taps and raw touches are both tried while the alert is up, since the screen counts them
// separately and either could leak through. The 500 ms timer falls within the 1000 ms advance, so
// it must have fired once by the checks.
TEST_F(Services, AlertIsModalWhileTimersGoOnAndItsButtonClosesIt) {
  Screen screen(e());
  int answer = 0;
  int timers = 0;
  e().start([&] {
    EventLoop::OwnerScope scope(e().loop(), screen.owner);
    e().timers().after(500, [&] { ++timers; });
    // The callback receives the button's number counted from 1, so an answer still at 0 means that
    // no button was reported.
    e().dialogs().alert("Oops!", "This device Does not Support Camera", {"OK"}, [&](int b) { answer = b; });
  });
  EXPECT_EQ(lines("alert"), std::vector<std::string>{"alert Oops! | This device Does not Support Camera | OK"});
  e().tap(100, 100);
  e().input().touch(TouchPhase::Began, 600, 600);
  e().input().touch(TouchPhase::Ended, 600, 600);
  e().advance(1000);
  EXPECT_EQ(screen.taps, 0);
  EXPECT_EQ(screen.touches, 0);
  EXPECT_EQ(timers, 1);
  // Drawn above the scenes, yet never in a capture of the screen.
  EXPECT_EQ(e().probe(512, 384).back(), "rect");
  // The probe lists what lies at a point from the top down. The scene's rectangle is last, and
  // more than two entries means the alert put at least two things above it.
  EXPECT_GT(e().probe(512, 384).size(), 2u);
  Image shot = e().capture(Rect{0, 0, 1024, 768});
  ASSERT_FALSE(shot.empty());
  // Byte offset of the middle pixel, four bytes to a pixel. For a shot of 1024 x 768 that is (384
  // * 1024 + 512) * 4 = 1574912; the offset itself is red and +2 is blue.
  std::size_t centre = (std::size_t(shot.height() / 2) * std::size_t(shot.width()) + std::size_t(shot.width() / 2)) * 4;
  EXPECT_EQ(shot.rgba()[centre], 255);  // the scene's white rectangle, not the alert's shade or panel
  EXPECT_EQ(shot.rgba()[centre + 2], 255);
  ASSERT_EQ(e().dialogs().buttons().size(), 1u);
  Point ok = middle(e().dialogs().buttons()[0]);
  e().tap(ok.x, ok.y);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(e().dialogs().open(), 0);
  EXPECT_EQ(lines("alert-close"), std::vector<std::string>{"alert-close 1"});
  // The same tap that was swallowed before now arrives, which shows that closing the alert ended
  // its modality as well as its drawing.
  e().tap(100, 100);
  EXPECT_EQ(screen.taps, 1);
}

// The finger goes down at 0 ms and moves at 50 ms; the alert opens at 100 ms, during the second
// advance, which runs from 50 to 150. The node must be told of the cancel once, and the later move
// and release must not reach it.
TEST_F(Services, AnAlertCancelsATouchInProgress) {
  auto owner = std::make_shared<Owner>("screen");
  std::vector<TouchPhase> phases;
  e().start([&] {
    EventLoop::OwnerScope scope(e().loop(), owner);
    Box dragged = e().display().rect(e().display().sceneLayer(), 100, 100);
    dragged.setPosition(200, 200);
    dragged.onTouch([&](Node n, const TouchEvent& t) {
      phases.push_back(t.phase);
      // Taking the focus at the first touch makes this a real drag in progress, which the alert
      // then has to break off.
      if (t.phase == TouchPhase::Began) e().input().setFocus(n);
      return true;
    });
    e().timers().after(100, [&] { e().dialogs().alert("Oops!", "message", {"OK"}); });
  });
  e().input().pointerDown(200, 200);
  e().advance(50);
  e().input().pointerMove(220, 220);
  e().advance(100);  // the alert opens here
  e().input().pointerMove(240, 240);
  e().input().pointerUp(240, 240);
  EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Cancelled}));
  EXPECT_EQ(e().dialogs().open(), 1);
}

// Each answer carries its alert in the tens digit and the button in the units. The latest alert is
// on top, so button 2 answers "Second" (22), and button 3, which only "First" has, then gives 13.
TEST_F(Services, ScriptPressesTheTopAlertsButtons) {
  std::vector<int> answers;
  e().start([&] {
    e().dialogs().alert("First", "one", {"A", "B", "C"}, [&](int b) { answers.push_back(10 + b); });
    e().dialogs().alert("Second", "two", {"OK", "Cancel"}, [&](int b) { answers.push_back(20 + b); });
  });
  EXPECT_EQ(run("alert-button 2\nalert-button 3\n"), "");
  EXPECT_EQ(answers, (std::vector<int>{22, 13}));
  EXPECT_EQ(lines("alert-close"), (std::vector<std::string>{"alert-close 2", "alert-close 3"}));
  EXPECT_NE(run("alert-button 1\n").find("script line 1: alert-button 1: no alert is up"), std::string::npos);
  // This alert has no callback and one button. Asking for button 2 must be an error that leaves it
  // open, not a press of the nearest button.
  e().start([&] { e().dialogs().alert("Third", "three", {"OK"}); });
  EXPECT_NE(run("alert-button 2\n").find("no such button"), std::string::npos);
  EXPECT_EQ(e().dialogs().open(), 1);
}

// The pop-up on top answers the keyboard: Enter presses its first button, Escape its last (with one
// button both close it); nothing beneath it hears a key meanwhile.
TEST_F(Services, ThePopupOnTopAnswersTheKeyboard) {
  struct Case {
    std::vector<std::string> buttons;
    Key key;
    int pressed;  // 0: the alert stays up
  };
  const Case cases[] = {{{"OK"}, Key::Enter, 1},           {{"OK"}, Key::Escape, 1},
                        {{"OK"}, Key::Space, 0},           {{"A", "B", "C"}, Key::Enter, 1},
                        {{"A", "B", "C"}, Key::Escape, 3}, {{"OK", "Cancel"}, Key::Escape, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons.size());
    int answer = 0;
    e().start([&] { e().dialogs().alert("Oops!", "message", c.buttons, [&](int b) { answer = b; }); });
    e().input().key(c.key);
    EXPECT_EQ(answer, c.pressed);
    EXPECT_EQ(e().dialogs().open(), c.pressed ? 0 : 1);
    if (!c.pressed) {
      ASSERT_TRUE(e().dialogs().press(1));
    }
    e().advance(1);
  }

  // Two alerts over a screen that listens for keys itself: a key reaches the top one only.
  auto owner = std::make_shared<Owner>("screen");
  std::vector<Key> heard;
  std::vector<int> answers;
  e().start([&] {
    EventLoop::OwnerScope scope(e().loop(), owner);
    Box b = e().display().rect(e().display().sceneLayer(), 1024, 768);
    b.onKey([&](Node, Key k) { heard.push_back(k); });
    e().dialogs().alert("First", "one", {"A", "B", "C"}, [&](int n) { answers.push_back(10 + n); });
    e().dialogs().alert("Second", "two", {"OK", "Cancel"}, [&](int n) { answers.push_back(20 + n); });
  });
  e().input().key(Key::Escape);
  EXPECT_EQ(answers, std::vector<int>{22});
  EXPECT_EQ(e().dialogs().open(), 1);
  e().input().key(Key::Enter);
  EXPECT_EQ(answers, (std::vector<int>{22, 11}));
  EXPECT_TRUE(heard.empty());
  e().input().key(Key::Space);  // no pop-up up: the screen's own listener
  EXPECT_EQ(heard, std::vector<Key>{Key::Space});

  // The permission pop-up: Enter allows, Escape refuses.
  for (Key k : {Key::Enter, Key::Escape}) {
    ASSERT_EQ(run("camera ask\n"), "");
    e().start([&] { e().camera().requestPermission("Camera"); });
    e().input().key(k);
    EXPECT_EQ(e().dialogs().open(), 0);
    EXPECT_EQ(e().camera().mayUse(), k == Key::Enter);
  }
}

TEST_F(Services, AnAlertOutlivesTheScreenThatAskedButTellsItNothing) {
  // On the heap so that the test can end the screen's life while the alert is still up.
  Screen* screen = new Screen(e());
  // Lives in the test, not in the screen, so a callback that ran by mistake would be seen here
  // without touching the deleted screen.
  bool told = false;
  e().start([&] {
    EventLoop::OwnerScope scope(e().loop(), screen->owner);
    e().dialogs().alert("Error!", "Device does not support.", {"OK"}, [&](int) { told = true; });
  });
  delete screen;
  EXPECT_EQ(run("alert-button 1\n"), "");
  EXPECT_FALSE(told);
  EXPECT_EQ(e().dialogs().open(), 0);
}

TEST_F(Services, OptionsAndScriptCommandsOfTheServices) {
  std::string error;
  auto o = parseRunOptions({"--platform", "Android", "--store", "google", "--camera", "ask", "--share", "no"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->engine.device.platformName, "Android");
  EXPECT_EQ(o->engine.device.targetStore, "google");
  EXPECT_EQ(o->engine.services.camera, CameraAccess::Ask);
  EXPECT_FALSE(o->engine.services.share);
  auto d = parseRunOptions({}, error);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->engine.device.platformName, "Linux");
  EXPECT_EQ(d->engine.device.targetStore, "none");
  EXPECT_EQ(d->engine.services.camera, CameraAccess::Granted);
  EXPECT_TRUE(d->engine.services.share);
  struct Bad {
    std::vector<std::string> args;
    const char* error;
  };
  for (const Bad& b : {Bad{{"--camera", "maybe"}, "--camera takes granted|ask|denied|none"},
                       Bad{{"--share", "1"}, "--share takes yes|no"}, Bad{{"--platform"}, "--platform needs a value"},
                       Bad{{"--platform", ""}, "--platform takes a name (e.g. Linux or Android); an empty name is not one"},
                       Bad{{"--store", ""}, "--store takes a name (e.g. none or google); an empty name is not one"}}) {
    EXPECT_FALSE(parseRunOptions(b.args, error)) << b.args[0];
    EXPECT_EQ(error, b.error);
  }
  for (const char* bad : {"camera maybe\n", "camera\n", "camera-result\n", "alert-button one\n"})
    EXPECT_FALSE(parseScript(bad, error)) << bad;
  EXPECT_TRUE(parseScript("camera none\ncamera-result cancel\ncamera-result x.png\nalert-button 1\n", error)) << error;
}

// The three answers of the camera queries and what a capture delivers for each script setting.
TEST_F(Services, CameraQueriesPermissionAndCaptures) {
  struct Case {
    const char* access;
    bool mayUse, hasCamera, canAsk;
  };
  for (const Case& c : {Case{"granted", true, true, false}, Case{"ask", false, true, true},
                        Case{"denied", false, true, false}, Case{"none", false, false, false}}) {
    ASSERT_EQ(run(std::string("camera ") + c.access + "\n"), "");
    EXPECT_EQ(e().camera().mayUse(), c.mayUse) << c.access;
    EXPECT_EQ(e().camera().hasCamera(), c.hasCamera) << c.access;
    EXPECT_EQ(e().camera().canRequestPermission(), c.canAsk) << c.access;
  }
  // The permission pop-up: "Allow" grants, "Don't Allow" refuses, from then on, even when the
  // screen that asked is gone by then.
  for (int button : {2, 1}) {
    ASSERT_EQ(run("camera ask\n"), "");
    {
      Screen asking(e());
      e().start([&] {
        EventLoop::OwnerScope scope(e().loop(), asking.owner);
        e().camera().requestPermission("Camera");
      });
    }
    EXPECT_EQ(e().dialogs().open(), 1);
    ASSERT_EQ(run("alert-button " + std::to_string(button) + "\n"), "");
    EXPECT_EQ(e().camera().mayUse(), button == 1);
    EXPECT_FALSE(e().camera().canRequestPermission());
  }
  EXPECT_EQ(lines("permission"), (std::vector<std::string>{"permission Camera", "permission Camera"}));

  std::vector<Image> got;
  auto capture = [&] {
    e().start([&] { e().camera().capture([&](Image img) { got.push_back(img); }); });
    e().advance(1);
  };
  capture();  // by default a generated picture
  std::string picture = test::resourcesDir() + "/assets/articleback.png";
  Size size;
  ASSERT_TRUE(Images::headerSize(picture, size));
  ASSERT_EQ(run("camera-result cancel\n"), "");
  capture();
  ASSERT_EQ(run("camera-result " + picture + "\n"), "");
  capture();
  ASSERT_EQ(run("camera none\n"), "");
  capture();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].width(), 1280);
  EXPECT_EQ(got[0].height(), 960);
  EXPECT_TRUE(got[0].inMemory());
  EXPECT_TRUE(got[1].empty());
  EXPECT_EQ(got[2].width(), size.width);
  EXPECT_TRUE(got[3].empty());
  std::string wh = std::to_string(size.width) + "x" + std::to_string(size.height);
  EXPECT_EQ(lines("camera"), (std::vector<std::string>{"camera capture", "camera picture 1280x960", "camera capture",
                                                       "camera cancel", "camera capture", "camera picture " + wh,
                                                       "camera capture", "camera cancel"}));
}

// A camera result that cannot be opened says why; one that opens but is no picture says so.
TEST_F(Services, ACameraResultThatCannotBeReadSaysWhy) {
  const std::string notAPicture = docs_.path() + "/words.png";
  test::writeFile(notAPicture, "just words");
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"/nowhere/none.png", "cannot open picture /nowhere/none.png: No such file or directory"},
      {notAPicture + "/x.png", "cannot open picture " + notAPicture + "/x.png: Not a directory"},
      {notAPicture, "cannot read picture " + notAPicture + ": not a readable PNG or JPEG file"},
  };
  for (const Case& c : cases) EXPECT_EQ(run("camera-result " + c.file + "\n"), "script line 1: " + c.error);
}

// A scripted camera result is what the next capture delivers; the captures after it deliver the
// generated picture again.
TEST_F(Services, ACameraResultIsForTheNextCaptureOnly) {
  std::string picture = test::resourcesDir() + "/assets/articleback.png";
  Size size;
  ASSERT_TRUE(Images::headerSize(picture, size));
  std::vector<Image> got;
  auto capture = [&] {
    e().start([&] { e().camera().capture([&](Image img) { got.push_back(img); }); });
    e().advance(1);
  };
  for (const std::string& result : {std::string("cancel"), picture}) {
    ASSERT_EQ(run("camera-result " + result + "\n"), "");
    capture();
    capture();
  }
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got[0].empty());
  EXPECT_EQ(got[1].width(), 1280);
  EXPECT_EQ(got[2].width(), size.width);
  EXPECT_EQ(got[3].width(), 1280);
  std::string wh = std::to_string(size.width) + "x" + std::to_string(size.height);
  EXPECT_EQ(lines("camera"), (std::vector<std::string>{"camera capture", "camera cancel", "camera capture",
                                                       "camera picture 1280x960", "camera capture",
                                                       "camera picture " + wh, "camera capture",
                                                       "camera picture 1280x960"}));
}

TEST_F(Services, ACaptureForAGoneScreenIsNotDelivered) {
  auto* screen = new Screen(e());
  bool told = false;
  e().start([&] {
    EventLoop::OwnerScope scope(e().loop(), screen->owner);
    e().camera().capture([&](Image) { told = true; });
  });
  // The screen goes after the request but before the clock moves, so the answer is still
  // outstanding at this point.
  delete screen;
  e().advance(10);
  EXPECT_FALSE(told);
  // The picture is still produced and traced; only its delivery to the vanished screen is dropped.
  EXPECT_EQ(lines("camera"), (std::vector<std::string>{"camera capture", "camera picture 1280x960"}));
  // The camera is free again for the next screen.
  e().start([&] { e().camera().capture([&](Image img) { told = !img.empty(); }); });
  e().advance(10);
  EXPECT_TRUE(told);
}

TEST_F(Services, LinksAndTheWebPopup) {
  Screen screen(e());
  e().start([&] {
    e().links().open("https://example.org/page?x=1");
    e().links().open("file:///etc/passwd");
    e().links().openWebPopup(Rect{70, 70, 884, 628}, "https://video.example/1");
  });
  // Both links are traced as requested, including the one refused. The refusal shows only in the
  // console line.
  EXPECT_EQ(lines("url"), (std::vector<std::string>{"url https://example.org/page?x=1", "url file:///etc/passwd"}));
  EXPECT_EQ(lines("console"), std::vector<std::string>{"console cannot open file:///etc/passwd: not a web link"});
  EXPECT_TRUE(e().links().webPopupOpen());
  EXPECT_EQ(e().probe(500, 400), (std::vector<std::string>{"web", "rect"}));
  // The pop-up covers x 70 to 954 and y 70 to 698, so (500, 400) is inside it and (30, 30) is left
  // to the screen.
  e().tap(500, 400);  // inside the pop-up: the page beneath gets nothing
  e().tap(30, 30);    // outside it: the app's own close picture would be here
  EXPECT_EQ(screen.taps, 1);
  // Opened while the first pop-up is still up. The trace expected below has a close before this
  // open, so a second pop-up replaces the first and they do not stack.
  e().start([&] { e().links().openWebPopup(Rect{0, 0, 100, 100}, "https://video.example/2"); });
  e().start([&] {
    e().links().closeWebPopup();
    // With nothing open, this second call does nothing and leaves no trace line.
    e().links().closeWebPopup();
  });
  EXPECT_FALSE(e().links().webPopupOpen());
  EXPECT_EQ(lines("web-popup"),
            (std::vector<std::string>{"web-popup open https://video.example/1 70 70 884 628", "web-popup close",
                                      "web-popup open https://video.example/2 0 0 100 100", "web-popup close"}));
  e().tap(500, 400);
  EXPECT_EQ(screen.taps, 2);
}

TEST_F(Services, ShareWhenItCanBeShown) {
  EXPECT_TRUE(e().share().canShowService());
  EXPECT_TRUE(e().share().canShowSheet());
  e().start([&] {
    // The items are traced in the order given, joined by " | ". The sheet adds the rectangle it is
    // anchored to, where 310.5 checks that fractions are kept.
    e().share().showService({"Check out my post", "iTunesArtwork.png", "https://store.example/app"});
    e().share().showSheet({"iTunesArtwork.png", "Check out my post", "https://store.example/app"},
                          Rect{692, 310.5f, 150, 60});
  });
  EXPECT_EQ(lines("share"),
            (std::vector<std::string>{
                "share service Check out my post | iTunesArtwork.png | https://store.example/app",
                "share sheet iTunesArtwork.png | Check out my post | https://store.example/app @ 692 310.5 150 60"}));
}

// The same fixture with no camera and sharing turned off from the start, set through the engine's
// options instead of a script.
class ServicesWithoutShare : public Services {
 protected:
  ServicesWithoutShare() : Services(ServiceOptions{CameraAccess::None, false}) {}
};

TEST_F(ServicesWithoutShare, NothingIsSharedAndTheCameraIsMissing) {
  EXPECT_FALSE(e().share().canShowService());
  EXPECT_FALSE(e().share().canShowSheet());
  EXPECT_FALSE(e().camera().hasCamera());
  // Asking for the sheet without checking first is allowed: it becomes one console line and no
  // share line.
  e().start([&] { e().share().showSheet({"x"}, Rect{}); });
  EXPECT_TRUE(lines("share").empty());
  EXPECT_EQ(lines("console").size(), 1u);
}

// The desktop drivers in a window (the test environment's dummy video driver, or a real display):
// no camera on a machine without a video device, and an alert closed by a mouse click.
TEST(DesktopServices, AlertInAWindowClosesWithTheMouse) {
  test::TempDir docs;
  Engine e(test::windowedOptions(docs.path()));
  bool noDevice = true;
  for (int i = 0; i < 16; ++i)
    if (access(("/dev/video" + std::to_string(i)).c_str(), R_OK) == 0) noDevice = false;
  if (noDevice) {
    EXPECT_FALSE(e.camera().hasCamera());
  }
  int answer = 0;
  e.start([&] {
    e.dialogs().alert("Oops!", "This device Does not Support Camera", {"OK"}, [&](int b) {
      answer = b;
      e.requestQuit();
    });
    // Once the window is up, click the button as the mouse would.
    e.timers().after(200, [&] {
      const test::OpenWindow w(e);
      ASSERT_NE(w.window, nullptr);
      Point ok = middle(e.dialogs().buttons().at(0));
      for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.windowID = w.id();
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = w.x(ok);
        ev.button.y = w.y(ok);
        SDL_PushEvent(&ev);
      }
    });
    e.timers().after(5000, [&] { e.requestQuit(); });  // never hang
  });
  EXPECT_EQ(e.runWindow(), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(e.dialogs().open(), 0);
}

// Keys pressed in the window reach the alert on top; a held key's repeats press nothing.
TEST(DesktopServices, AlertInAWindowAnswersTheKeyboard) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  test::TempDir docs;
  EngineOptions o = test::headlessOptions(docs.path());
  o.headless = false;
  Engine e(o);
  std::vector<int> answers;
  e.start([&] {
    e.dialogs().alert("Oops!", "two buttons", {"OK", "Cancel"}, [&](int b) {
      answers.push_back(b);
      e.requestQuit();
    });
    e.timers().after(200, [&] {
      auto key = [](SDL_Keycode sym, Uint8 repeat) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.repeat = repeat;
        ev.key.keysym.sym = sym;
        SDL_PushEvent(&ev);
      };
      key(SDLK_RETURN, 1);  // a repeat of an Enter held since before the alert
      key(SDLK_a, 0);
      key(SDLK_ESCAPE, 0);
    });
    e.timers().after(5000, [&] { e.requestQuit(); });  // never hang
  });
  EXPECT_EQ(e.runWindow(), 0);
  EXPECT_EQ(answers, std::vector<int>{2});
  EXPECT_EQ(e.dialogs().open(), 0);
}

namespace {

// The services' needs met by a test engine, with what they report kept apart.
struct HostOf {
  // The lambdas keep `this`, so a HostOf must not be copied or moved. They write to members built
  // after host, so they may be called only once construction is over.
  explicit HostOf(Engine& e)
      : host{e.loop(), e.display(), [] { return Rect{0, 0, 1024, 768}; },
             [this](const std::string& t) { traced.push_back(t); },
             [this](const std::string& t) { console.push_back(t); }, [this](const std::string& t) { console.push_back(t); }} {}
  ServiceHost host;
  std::vector<std::string> traced, console;
};

// Stands in for the browser: it notes each link it is given and succeeds unless `fail` is set.
class RecordingLinks : public LinkBackend {
 public:
  bool open(const std::string& link, std::string& error) override {
    opened.push_back(link);
    // Set even when the open succeeds, so the caller has to go by the return value and not by
    // whether there is error text.
    error = "no browser";
    return !fail;
  }
  std::vector<std::string> opened;
  bool fail = false;
};

}  // namespace

// Only web links reach the browser; one that cannot be opened is one console line.
TEST(LinksBadInput, OnlyWebLinksReachTheBrowser) {
  test::TempDir docs;
  Engine e(test::headlessOptions(docs.path()));
  struct Case {
    const char* link;
    bool reachesBrowser;
  };
  // Accepted are http and https links. Refused are other schemes, a link with a space, text that
  // looks like a command-line option, and the empty string.
  const Case cases[] = {{"https://example.org/a?b=c", true}, {"http://example.org", true},
                        {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
                        {"https://example.org/a b", false},  {"--help", false},
                        {"", false}};
  for (const Case& c : cases) {
    HostOf h(e);
    auto backend = std::make_unique<RecordingLinks>();
    // Taken before the backend is moved into Links, which owns it from then on; valid for as long
    // as `links` lives.
    RecordingLinks* rec = backend.get();
    Links links(h.host, std::move(backend));
    links.open(c.link);
    EXPECT_EQ(h.traced, std::vector<std::string>{std::string("url ") + c.link});
    EXPECT_EQ(rec->opened.size(), c.reachesBrowser ? 1u : 0u) << c.link;
    EXPECT_EQ(h.console.size(), c.reachesBrowser ? 0u : 1u) << c.link;
    // The second pass gives one console line in every case: a web link because the browser fails,
    // any other because it is refused before it gets there.
    rec->fail = true;
    h.console.clear();
    links.open(c.link);
    EXPECT_EQ(h.console.size(), 1u) << c.link;  // a browser that fails: one line, nothing else
  }
}

// The desktop camera with no video device in its folder reports no camera, and a capture asked of
// it anyway reports none.
TEST(DesktopServices, CameraWithoutADeviceReportsNone) {
  test::TempDir docs, devices;
  Engine e(test::headlessOptions(docs.path()));
  HostOf h(e);
  auto cam = makeDesktopCamera(h.host, devices.path());
  EXPECT_EQ(cam->access(), CameraAccess::None);
  int reports = 0;
  bool empty = false;
  cam->capture([&](Image img) {
    ++reports;
    empty = img.empty();
  });
  e.advance(100);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(empty);
  EXPECT_EQ(h.console, std::vector<std::string>{"the camera cannot be opened"});
}
