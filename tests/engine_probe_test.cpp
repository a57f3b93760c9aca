// The probe and until-scene script commands, and picture variants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/png.h"
#include "engine/runner.h"
#include "harness.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Parses and runs a script that has to succeed. Failures are recorded with EXPECT, so the calling
// test goes on; a script that does not parse returns -1 before it is dereferenced. A script meant
// to fail has to call parseScript and runScript itself, as the end of the UntilScene test does.
int run(Engine& e, const std::string& text) {
  std::string error;
  auto script = parseScript(text, error);
  EXPECT_TRUE(script) << error;
  if (!script) return -1;
  int rc = runScript(e, *script, error);
  EXPECT_EQ(rc, 0) << error;
  return rc;
}

// Builds its content on the "will" phase alone, so one showing does not create the objects twice.
// With build unset the scene shows nothing, which is enough for "menu" below.
struct OneScene : Scene {
  std::function<void(Group)> build;
  void show(Phase p, Group view) override {
    if (p == Phase::Will && build) build(view);
  }
  void hide(Phase, Group) override {}
};

}  // namespace

// Four objects overlap at 300 300 besides the backdrop, created from bottom to top, so the
// expected line lists them in reverse and leaves out the invisible one.
TEST(Probe, NamesEveryShownObjectTopmostFirst) {
  test::TempDir docs;
  Engine e(test::headlessOptions(docs.path()));
  Display& d = e.display();
  Box back = d.rect(Group(), 1024, 768);
  back.setAnchor(0, 0);
  Picture pic = d.picture(Group(), "assets/homebtn.png");
  pic.setPosition(300, 300);
  pic.setAlpha(0.01f);  // next to invisible, still there
  Picture hidden = d.picture(Group(), "assets/homebtn.png");
  hidden.setPosition(300, 300);
  hidden.setVisible(false);
  Text label = d.text(Group(), "Score: 3", TextStyle{"Sketch Block Bold", 30});
  label.setPosition(300, 300);
  // 10 x 10 pixels of 4 bytes take exactly 400 bytes; any other count would make an empty image.
  Picture mem = d.picture(Group(), Image::pixels(10, 10, std::vector<std::uint8_t>(400, 255)));
  mem.setPosition(300, 300);
  SheetRef sheet = e.loadSheet("sprites.nextanim", "sprites/nextanim.png");
  ASSERT_TRUE(sheet);
  Sprite arrow = d.sprite(Group(), sheet, Sequence{"next", 1, 18, 750, 0});
  arrow.setAnchor(0, 0);
  arrow.setFrame(3);
  // The probe point is taken 2 units inside the drawn rectangle, so the test need not know where
  // frame 3 lands. That rectangle must not cover 1 1, where the third probe expects the backdrop
  // alone.
  Rect drawn = arrow.drawnRect();
  char at[64];
  // The same text goes into the script and the expected trace; %g drops trailing zeros, so 12.0 is
  // written as 12.
  std::snprintf(at, sizeof at, "%g %g", double(drawn.x + 2), double(drawn.y + 2));
  run(e, std::string("probe 300 300\nprobe ") + at + "\nprobe 1 1\nprobe 3000 3000\n");
  EXPECT_EQ(test::traceOf(e, "probe"),
            (std::vector<std::string>{
                "0 probe 300 300 pic:memory > text:Score: 3 > pic:assets/homebtn.png > rect",
                std::string("0 probe ") + at + " sprite:nextanim#3 > rect",
                "0 probe 1 1 rect",
                "0 probe 3000 3000 -",
            }));
}

TEST(UntilScene, ReturnsAtOnceForTheSceneShownAlready) {
  test::TempDir docs;
  Engine e(test::headlessOptions(docs.path()));
  e.scenes().add("menu", [] { return std::make_unique<OneScene>(); });
  e.scenes().add("start", [&e] {
    auto s = std::make_unique<OneScene>();
    s->build = [&e](Group view) {
      Box home = e.display().rect(view, 100, 100);
      home.setPosition(50, 50);
      // A home button that leaves at once, within the tap.
      home.onTap([&e](Node, const TapEvent&) { return e.scenes().switchTo("menu"), true; });
    };
    return s;
  });
  e.start([&] { e.scenes().switchTo("start"); });
  // The tap has already switched to "menu" when the second wait begins, so neither 10 ms limit is
  // used and the clock stays at 0.
  run(e, "until-scene start 10\ntap 50 50\nuntil-scene menu 10\n");
  EXPECT_EQ(e.now(), 0);  // nothing had to be waited for
  std::string error;
  auto script = parseScript("until-scene start 100\n", error);
  EXPECT_EQ(runScript(e, *script, error), 1);  // no longer shown: it waits, and says so
  EXPECT_NE(error.find("did not happen within 100 ms"), std::string::npos) << error;
}

TEST(Variants, AVariantBesideAPictureIsDrawnFromItsThreshold) {
  test::TempDir res;
  test::TempDir docs;
  auto write = [&](const std::string& name, int side, std::uint8_t r, std::uint8_t b) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < side * side; ++i) px.insert(px.end(), {r, 0, b, 255});
    auto png = encodePng(side, side, px);
    fs::create_directories(fs::path(res.path() + "/" + name).parent_path());
    std::ofstream(res.path() + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                    std::streamsize(png.size()));
  };
  write("assets/a.png", 4, 255, 0);     // red
  write("assets/a@2x.png", 8, 0, 255);  // blue, twice the pixels
  write("assets/plain.png", 4, 255, 0);
  // red is the expected first byte of the capture: 255 when the plain file was drawn, 0 when the
  // blue variant was.
  struct Case {
    std::string suffix;
    float from;
    std::string path;
    int red;
  };
  const Case cases[] = {
      {"@2x", 1, "assets/a.png", 0},        // the screen has 1 pixel a unit: the variant
      {"@2x", 0, "assets/a.png", 0},        // a threshold of 0 always prefers it
      {"@2x", 2, "assets/a.png", 255},      // below the threshold: the plain file
      {"@4x", 0, "assets/a.png", 255},      // no file with that suffix
      {"@2x", 0, "assets/plain.png", 255},  // no variant beside it
      {"", 0, "assets/a.png", 255},         // no variants at all
  };
  // Each case gets its own engine, configured before the picture is created, so no choice carries
  // over from the case before.
  for (const Case& c : cases) {
    EngineOptions o = test::headlessOptions(docs.path());
    o.resources = res.path();
    Engine e(o);
    LaunchConfig config;
    config.variantSuffix = c.suffix;
    config.variantFromScale = c.from;
    e.configure(config);
    Picture p = e.display().picture(Group(), c.path);
    EXPECT_EQ(p.width(), 4);  // the picture keeps its content size
    p.setAnchor(0, 0);
    Image shot = e.capture({0, 0, 4, 4});
    EXPECT_EQ(shot.rgba()[0], c.red) << c.suffix << " " << c.from << " " << c.path;
    // The probe reports the path that was asked for, even when the variant's pixels were drawn.
    EXPECT_EQ(e.probe(1, 1), std::vector<std::string>{"pic:" + c.path});
  }
}
