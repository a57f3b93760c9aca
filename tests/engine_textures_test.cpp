// Pictures decoded ahead on worker threads in a window, their textures kept while something uses
// them, captures drawn with the textures held, and headless runs that decode nothing ahead.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/decoder.h"
#include "engine/images.h"
#include "harness.h"

using namespace eng;

namespace {

const std::string kBackground = "assets/background.jpg";
const std::string kNext = "sprites/nextanim.png";
const std::string kBack = "sprites/backanim.png";
const std::string kHome = "sprites/homeanim.png";

}  // namespace

TEST(PictureDecoder, DecodesOnWorkersTheSamePixelsOnceEach) {
  PictureDecoder d(test::resourcesDir(), 2);
  for (const std::string& p : {kBackground, kNext, kBackground, std::string("assets/none.png")}) d.request(p);
  EXPECT_TRUE(d.pending(kBackground));
  PictureDecoder::Result missing = d.wait("assets/none.png");
  EXPECT_EQ(missing.surface, nullptr);
  EXPECT_FALSE(missing.error.empty());
  // A file nobody asked for is decoded by the caller.
  EXPECT_FALSE(d.pending(kBack));
  for (const std::string& p : {kBackground, kNext, kBack}) {
    PictureDecoder::Result r = d.wait(p);
    ASSERT_NE(r.surface, nullptr) << p << ": " << r.error;
    EXPECT_EQ(r.path, p);
    // Opaque pictures are drawn as RGB, the others with their alpha; small pictures come in that
    // layout, large ones as they were decoded. The pixels are the file's.
    bool opaque = p == kBackground;
    EXPECT_EQ(r.format, Uint32(opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888)) << p;
    if (std::size_t(r.surface->w) * std::size_t(r.surface->h) * 4 < kLargeBlockBytes) {
      EXPECT_EQ(r.surface->format->format, r.format) << p;
    }
    SDL_Surface* plain = IMG_Load((test::resourcesDir() + "/" + p).c_str());
    ASSERT_NE(plain, nullptr);
    std::vector<std::uint8_t> want = eng::imageOfSurface(plain).rgba(), got = eng::imageOfSurface(r.surface).rgba();
    SDL_FreeSurface(plain);
    EXPECT_TRUE(want == got) << p;
    SDL_FreeSurface(r.surface);
    EXPECT_FALSE(d.pending(p));
  }
  // Each result was handed out once.
  EXPECT_TRUE(d.finished().empty());
}

TEST(PictureDecoder, FinishedResultsComeInWithoutWaitingForEach) {
  PictureDecoder d(test::resourcesDir(), 3);
  std::set<std::string> asked = {kBackground, kNext, kBack, kHome};
  for (const std::string& p : asked) d.request(p);
  std::set<std::string> got;
  for (int i = 0; i < 200 && got.size() < asked.size(); ++i) {
    d.waitForAny(50);
    for (PictureDecoder::Result& r : d.finished()) {
      EXPECT_TRUE(got.insert(r.path).second) << r.path;
      EXPECT_NE(r.surface, nullptr);
      SDL_FreeSurface(r.surface);
    }
  }
  EXPECT_EQ(got, asked);
}

namespace {

// A scene that builds what it is told into its view and, when told, goes once it is hidden.
struct BuildScene : Scene {
  std::function<void(Group)> build;
  std::string id;
  const bool* removeOnHide;
  BuildScene(std::function<void(Group)> b, std::string i, const bool* r)
      : build(std::move(b)), id(std::move(i)), removeOnHide(r) {}
  void show(Phase p, Group view) override {
    if (p == Phase::Will && build) build(view);
  }
  void hide(Phase p, Group) override {
    if (p == Phase::Did && *removeOnHide) engine().scenes().remove(id);
  }
};

class WindowTextures : public ::testing::Test {
 protected:
  WindowTextures() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // SDL_VIDEODRIVER=x11 shows it on the display
  }
  test::TempDir docs;
  Engine e{[this] {
    EngineOptions o = test::headlessOptions(docs.path());
    o.headless = false;
    return o;
  }()};

  std::size_t bytes(const std::string& path) {
    Size s = e.images().size(path);
    return std::size_t(s.width) * std::size_t(s.height) * 4;
  }
  bool removeOnHide = false;
  void scene(const std::string& id, std::function<void(Group)> build) {
    e.scenes().add(id, [this, id, build] { return std::make_unique<BuildScene>(build, id, &removeOnHide); });
  }
  void go(const std::string& id) {
    e.start([&] { e.scenes().switchTo(id); });
  }
  // Runs the window until `done` holds, for at most 3 s of real time.
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) e.advance(10);
    return done();
  }
};

}  // namespace

TEST_F(WindowTextures, DecodedAheadKeptWhileUsedAndReleasedWithTheirScene) {
  ASSERT_TRUE(e.openWindow());
  SheetRef kept = e.loadSheet("sprites.homeanim", kHome);  // held for the run, never shown
  Sprite hidden;
  scene("a", [&](Group view) {
    e.display().picture(view, kBackground);
    hidden = e.display().sprite(view, e.loadSheet("sprites.nextanim", kNext), Sequence{"s", 1, 18, 750, 0});
    hidden.setVisible(false);
  });
  scene("b", [&](Group view) { e.display().rect(view, 10, 10); });
  go("a");
  // The hidden sprite's sheet is decoded and uploaded though it was never drawn.
  const std::size_t all = bytes(kBackground) + bytes(kNext) + bytes(kHome);
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == all; })) << e.textureBytes() << " of " << all;
  EXPECT_EQ(e.images().decodedCount(), 3u);
  // Showing it later decodes nothing again.
  hidden.setVisible(true);
  hidden.play();
  e.advance(100);
  EXPECT_EQ(e.images().decodedCount(), 3u);
  // While a stays up behind b, its pictures keep their textures: going back decodes nothing.
  go("b");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), all);
  go("a");
  e.advance(50);
  EXPECT_EQ(e.images().decodedCount(), 3u);
  // Once a is gone, b uses none of its pictures: they go with it; the held sheet stays.
  removeOnHide = true;
  go("b");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), bytes(kHome));
  EXPECT_EQ(e.images().decodedCount(), 3u);
  // Once nothing holds that sheet either, its texture goes at the next scene change.
  kept.reset();
  go("a");
  ASSERT_TRUE(runUntil([&] { return e.images().decodedCount() == 5u; }));
  go("b");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), 0u);
  e.closeWindow();
}

// A sheet kept for the whole run whose picture is kept only while used: nothing is decoded when it
// is built; asked for ahead and held by a scene, it keeps its texture while that scene lives,
// though none of its sprites shows; once neither holds it, it goes at the next scene change while
// the sheet itself is still there, and showing a sprite of it brings it back.
TEST_F(WindowTextures, ASheetKeptForTheRunHasItsPictureOnlyWhileUsed) {
  ASSERT_TRUE(e.openWindow());
  SheetRef shared = e.loadSheet("sprites.nextanim", kNext, SheetPicture::WhileUsed);
  ASSERT_NE(shared, nullptr);
  e.advance(100);
  EXPECT_EQ(e.images().decodedCount(), 0u);
  EXPECT_EQ(e.textureBytes(), 0u);
  removeOnHide = true;
  std::shared_ptr<Owner> visit;
  scene("user", [&](Group view) {
    e.display().rect(view, 10, 10);
    visit = std::make_shared<Owner>("user's visit");
    e.prefetchPictures({kNext}, visit);
  });
  scene("other", [&](Group view) { e.display().rect(view, 10, 10); });
  go("user");
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == bytes(kNext); }));
  go("other");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), bytes(kNext)) << "held by the visit";
  visit.reset();
  go("user");
  e.advance(50);
  visit.reset();  // the new visit holds nothing now
  go("other");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), 0u);
  const std::size_t decoded = e.images().decodedCount();
  Sprite s = e.display().sprite(Group(), shared, Sequence{"s", 1, 18, 750, 0});
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == bytes(kNext); }));
  EXPECT_EQ(e.images().decodedCount(), decoded + 1);
  e.closeWindow();
}

// Pictures asked for ahead are decoded and made into textures before anything shows them; the
// scene that then shows them decodes nothing again, and one that nothing came to show goes at the
// next scene change.
TEST_F(WindowTextures, PicturesAskedForAheadAreReadyWhenShown) {
  ASSERT_TRUE(e.openWindow());
  EXPECT_TRUE(e.decodesAhead());
  e.prefetchPictures({kBackground, kBack, kBackground});
  EXPECT_TRUE(e.pictureAhead(kBackground));
  EXPECT_TRUE(e.pictureAhead(kBack));
  EXPECT_FALSE(e.pictureAhead(kNext));
  const std::size_t both = bytes(kBackground) + bytes(kBack);
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == both; })) << e.textureBytes() << " of " << both;
  EXPECT_EQ(e.images().decodedCount(), 2u);
  scene("a", [&](Group view) { e.display().picture(view, kBackground); });
  scene("b", [&](Group view) { e.display().rect(view, 10, 10); });
  go("a");
  e.advance(50);
  EXPECT_EQ(e.images().decodedCount(), 2u);
  EXPECT_EQ(e.textureBytes(), both);
  removeOnHide = true;
  go("b");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), 0u);
  EXPECT_FALSE(e.pictureAhead(kBack));
  e.closeWindow();
}

// Pictures asked for while a scene is built, just after the last one went (those of the scene a
// card goes on to by itself), stay for the switch they were asked for and go with the one after.
TEST_F(WindowTextures, PicturesAskedForAheadInABuildStayUntilTheNextSwitch) {
  ASSERT_TRUE(e.openWindow());
  // More than the workers take at once, so that some are still queued when the last scene's
  // textures are let go.
  const std::vector<std::string> next = {kBackground, kNext, kBack, kHome, "assets/menubg.jpg", "assets/mgamebg.jpg"};
  std::size_t all = 0;
  for (const std::string& p : next) all += bytes(p);
  removeOnHide = true;
  scene("a", [&](Group view) { e.display().rect(view, 10, 10); });
  scene("card", [&](Group view) {
    e.display().rect(view, 10, 10);
    e.prefetchPictures(next);
  });
  scene("next", [&](Group view) {
    for (const std::string& p : next) e.display().picture(view, p);
  });
  go("a");
  e.advance(20);
  go("card");
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == all; })) << e.textureBytes() << " of " << all;
  go("next");
  e.advance(50);
  EXPECT_EQ(e.images().decodedCount(), next.size());
  EXPECT_EQ(e.textureBytes(), all);
  go("a");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), 0u);
  e.closeWindow();
}

// Pictures asked for ahead on behalf of a holder (the visit of a scene that may show them at
// once) stay through switches while it lives, and go at the first switch after it is gone.
TEST_F(WindowTextures, PicturesAskedForAheadForAHolderStayWhileItLives) {
  ASSERT_TRUE(e.openWindow());
  removeOnHide = true;
  scene("a", [&](Group view) { e.display().rect(view, 10, 10); });
  scene("b", [&](Group view) { e.display().rect(view, 10, 10); });
  go("a");
  e.advance(20);
  auto visit = std::make_shared<Owner>("visit");
  e.prefetchPictures({kBackground, kBack}, visit);
  const std::size_t both = bytes(kBackground) + bytes(kBack);
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == both; })) << e.textureBytes() << " of " << both;
  for (const char* next : {"b", "a"}) {
    go(next);
    e.advance(50);
    EXPECT_EQ(e.textureBytes(), both) << next;
    EXPECT_TRUE(e.pictureAhead(kBack)) << next;
  }
  visit.reset();
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), both);  // until the next switch
  go("b");
  e.advance(50);
  EXPECT_EQ(e.textureBytes(), 0u);
  EXPECT_FALSE(e.pictureAhead(kBack));
  EXPECT_EQ(e.images().decodedCount(), 2u);
  e.closeWindow();
}

TEST_F(WindowTextures, CaptureUsesTheTexturesHeldAndMatchesTheHeadlessOne) {
  auto build = [](Engine& en) {
    en.display().picture(Group(), kBackground, 400, 300).setPosition(200, 150);
    Sprite s = en.display().sprite(Group(), en.loadSheet("sprites.nextanim", kNext), Sequence{"s", 1, 18, 750, 0});
    s.setPosition(300, 200);
    Picture p = en.display().picture(Group(), kBack);
    p.setPosition(150, 250);
    p.setAlpha(0.5f);
  };
  const Rect area{50, 40, 500, 380};
  ASSERT_TRUE(e.openWindow());
  build(e);
  const std::size_t all = bytes(kBackground) + bytes(kNext) + bytes(kBack);
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == all; }));
  std::size_t decoded = e.images().decodedCount();
  EXPECT_EQ(decoded, 3u);
  Image shot = e.capture(area);
  EXPECT_EQ(e.images().decodedCount(), decoded);
  e.closeWindow();

  test::TempDir docs2;
  Engine headless(test::headlessOptions(docs2.path()));
  build(headless);
  EXPECT_EQ(headless.images().decodedCount(), 0u);  // nothing is decoded ahead without a window
  Image want = headless.capture(area);
  EXPECT_EQ(headless.images().decodedCount(), 3u);
  ASSERT_FALSE(shot.empty());
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(shot.width(), want.width());
  ASSERT_EQ(shot.height(), want.height());
  // Blending may round differently by a step.
  int worst = 0;
  for (std::size_t i = 0; i < want.rgba().size(); ++i) {
    int diff = std::abs(int(shot.rgba()[i]) - int(want.rgba()[i]));
    if (diff > worst && diff > 2) ADD_FAILURE() << "at pixel " << i / 4 % std::size_t(want.width()) << ", " << i / 4 / std::size_t(want.width()) << " channel " << i % 4 << ": " << int(shot.rgba()[i]) << " against " << int(want.rgba()[i]);
    worst = std::max(worst, diff);
  }
  EXPECT_LE(worst, 2);
}

namespace {

// A file's pixels as an image; empty when it does not decode.
Image decodedFile(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  Image out = eng::imageOfSurface(s);
  if (s) SDL_FreeSurface(s);
  return out;
}

}  // namespace

// Translucent layers drawn over others (a picture, fills, a rotated sprite, a text) leave a capture
// of the screen opaque wherever the screen shows, in a window as headless: in the picture a
// capture gives, in the file it is saved as, and in a screenshot. What lies off the screen stays
// transparent.
TEST_F(WindowTextures, CapturesAreOpaqueOnTheScreenAndTransparentOffIt) {
  auto build = [](Engine& en) {
    Display& d = en.display();
    d.picture(Group(), kBackground, 400, 300).setPosition(200, 150);
    Box veil = d.rect(Group(), 200, 150);
    veil.setAnchor(0, 0);
    veil.setPosition(-30, -30);  // reaches off the screen
    veil.setFill({0, 0.5f, 1, 0.5f});
    Box tilted = d.rect(Group(), 80, 60);
    tilted.setPosition(250, 120);
    tilted.setRotation(30);
    tilted.setFill({1, 1, 1, 0.3f});
    Picture back = d.picture(Group(), kBack);
    back.setPosition(150, 250);
    back.setAlpha(0.5f);
    Sprite s = d.sprite(Group(), en.loadSheet("sprites.nextanim", kNext), Sequence{"s", 1, 18, 750, 0});
    s.setPosition(100, 120);
    s.setRotation(-20);
    s.setAlpha(0.7f);
    d.text(Group(), "Well done!", TextStyle{"Sketch Block Bold", 30}).setPosition(200, 60);
  };
  // Its left and top strips lie off the screen, and part of what is on it shows nothing drawn.
  const Rect area{-20, -10, 460, 340};
  struct Case {
    std::string what;
    Image image;
    SDL_Rect onScreen;  // in the image's pixels
  };
  std::vector<Case> cases;
  auto take = [&](Engine& en, const std::string& how, const std::string& dir) {
    // The stage maps content units one to one onto the screen's pixels, from its corner.
    ASSERT_EQ(en.stage().scaleX, 1);
    ASSERT_EQ(en.stage().offsetX, 0);
    ASSERT_EQ(en.stage().offsetY, 0);
    Image shot = en.capture(area);
    ASSERT_TRUE(en.savePng(shot, "photo.png"));
    std::string why;
    ASSERT_TRUE(en.screenshot(dir + "/screen.png", &why)) << why;
    if (how == "window") en.closeWindow();  // waits for the save
    const SDL_Rect part{20, 10, int(area.width) - 20, int(area.height) - 10};
    cases.push_back({how + " capture", shot, part});
    cases.push_back({how + " saved capture", decodedFile(dir + "/photo.png"), part});
    cases.push_back({how + " screenshot", decodedFile(dir + "/screen.png"),
                     SDL_Rect{0, 0, en.stage().screenWidth, en.stage().screenHeight}});
  };
  ASSERT_TRUE(e.openWindow());
  build(e);
  ASSERT_TRUE(runUntil([&] { return e.textureBytes() == bytes(kBackground) + bytes(kNext) + bytes(kBack); }));
  take(e, "window", docs.path());
  test::TempDir docs2;
  Engine headless(test::headlessOptions(docs2.path()));
  build(headless);
  take(headless, "headless", docs2.path());
  ASSERT_EQ(cases.size(), 6u);
  for (const Case& c : cases) {
    ASSERT_FALSE(c.image.empty()) << c.what;
    std::map<int, int> onAlpha, offAlpha;  // alpha values that are wrong, with their counts
    const std::vector<std::uint8_t>& px = c.image.rgba();
    for (int y = 0; y < c.image.height(); ++y)
      for (int x = 0; x < c.image.width(); ++x) {
        const int a = px[(std::size_t(y) * std::size_t(c.image.width()) + std::size_t(x)) * 4 + 3];
        const bool on = x >= c.onScreen.x && x < c.onScreen.x + c.onScreen.w && y >= c.onScreen.y &&
                        y < c.onScreen.y + c.onScreen.h;
        if (on && a != 255) ++onAlpha[a];
        if (!on && a != 0) ++offAlpha[a];
      }
    auto text = [](const std::map<int, int>& counts) {
      std::string s;
      for (const auto& [a, n] : counts) s += " " + std::to_string(n) + " at " + std::to_string(a);
      return s.empty() ? std::string(" none") : s;
    };
    EXPECT_TRUE(onAlpha.empty()) << c.what << ": on the screen, pixels not opaque:" << text(onAlpha);
    EXPECT_TRUE(offAlpha.empty()) << c.what << ": off the screen, pixels not transparent:" << text(offAlpha);
  }
}

// Descriptors read ahead in a window build the same sheets, with the same error lines, as those a
// headless run reads when it builds them, one built twice included.
TEST(SheetsReadAhead, BuildWhatAndReportAsReadingThenWould) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  test::ResourcesCopy resources({{"sprites/nextanim.json", std::nullopt}, {"sprites/backanim.json", "{\"sheet\":"}});
  const std::vector<std::string> names = {"sprites.homeanim", "sprites.nextanim", "sprites.backanim", "sprites.homeanim"};
  std::vector<std::string> seen[2];
  for (bool headless : {true, false}) {
    test::TempDir docs;
    EngineOptions o = test::headlessOptions(docs.path());
    o.resources = resources.path();
    o.headless = headless;
    Engine e(o);
    e.prefetchSheets({"sprites.homeanim", "sprites.nextanim", "sprites.backanim"});
    std::vector<std::string>& out = seen[headless ? 0 : 1];
    for (const std::string& name : names) {
      std::string image = "sprites/" + name.substr(name.find('.') + 1) + ".png";
      SheetRef s = e.loadSheet(name, image);
      out.push_back(name + ": " + (s ? std::to_string(s->frames.size()) + " frames" : "none"));
    }
    for (const std::string& line : test::traceOf(e, "error")) out.push_back(line);
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0][0], seen[0][3]);
  EXPECT_EQ(seen[0][1], "sprites.nextanim: none");
  EXPECT_EQ(seen[0][2], "sprites.backanim: none");
  ASSERT_EQ(seen[0].size(), 6u);
  EXPECT_NE(seen[0][4].find("sheet sprites.nextanim: descriptor sprites/nextanim.json is missing"), std::string::npos);
  EXPECT_NE(seen[0][5].find("sheet sprites.backanim: descriptor is not JSON"), std::string::npos);
}
