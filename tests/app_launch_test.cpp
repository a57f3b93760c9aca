// Device classes, content areas and stage metrics.
#include <gtest/gtest.h>

#include <sstream>

#include "app_harness.h"
#include "engine/runner.h"

using app::DeviceClass;

// Calls classifyDevice with plain values, so no engine or device is set up. The rows sit on both
// sides of the limits 800, 860 and 960, which makes a change between "up to" and "below" fail on a
// named row.
TEST(AppLaunch, ClassifiesByModelPrefixAndLongSide) {
  struct Case {
    const char* model;
    // The long side of the screen. Zero is a legal input here and falls in the lowest class of its
    // model family.
    int pixelHeight;
    DeviceClass expected;
  };
  const Case cases[] = {
      // "iPad" wins at every height, also above 960.
      {"iPad", 0, DeviceClass::ipad},
      {"iPad", 960, DeviceClass::ipad},
      {"iPad", 961, DeviceClass::ipad},
      {"iPad Pro", 2732, DeviceClass::ipad},
      // "iP" but not "iPad": the 960 boundary belongs to the lower class.
      {"iPhone", 480, DeviceClass::iphoneOther},
      {"iPhone", 960, DeviceClass::iphoneOther},
      {"iPhone", 961, DeviceClass::iphoneTall},
      {"iPod touch", 1136, DeviceClass::iphoneTall},
      {"iPa", 1024, DeviceClass::iphoneTall},  // too short to begin "iPad"
      {"iP", 960, DeviceClass::iphoneOther},
      // Everything else, by height; each boundary belongs to the lower class.
      {"Android", 800, DeviceClass::otherUpTo800},
      {"Android", 801, DeviceClass::otherUpTo860},
      {"Android", 860, DeviceClass::otherUpTo860},
      {"Android", 861, DeviceClass::otherUpTo960},
      {"Android", 960, DeviceClass::otherUpTo960},
      {"Android", 961, DeviceClass::otherOver960},
      {"Android", 0, DeviceClass::otherUpTo800},
      // Other case and short names do not begin "iP".
      {"ipad", 1024, DeviceClass::otherOver960},
      {"IPAD", 800, DeviceClass::otherUpTo800},
      {"ip", 961, DeviceClass::otherOver960},
      {"IP", 900, DeviceClass::otherUpTo960},
      {"Ip", 850, DeviceClass::otherUpTo860},
      {"i", 1136, DeviceClass::otherOver960},
      {"", 960, DeviceClass::otherUpTo960},
      {"", 961, DeviceClass::otherOver960},
  };
  // A failing row does not stop the others. The message classifies again to print the name of the
  // class that came out.
  for (const Case& c : cases)
    EXPECT_EQ(app::classifyDevice(c.model, c.pixelHeight), c.expected)
        << '"' << c.model << "\" at " << c.pixelHeight << " gave "
        << app::deviceClassName(app::classifyDevice(c.model, c.pixelHeight));
}

// The command lines README.md gives for the seven device classes select them, as the program
// reads them.
TEST(AppLaunch, ModelAndScreenOptionsSelectEachClass) {
  struct Case {
    // Split at white space below, so a model name containing a space cannot be written in this
    // table: "iPad Pro" would become two words.
    const char* args;
    DeviceClass cls;
  };
  const Case cases[] = {
      {"--model iPad --screen 768x1024", DeviceClass::ipad},
      {"--model iPhone --screen 640x1136", DeviceClass::iphoneTall},
      {"--model iPhone --screen 640x960", DeviceClass::iphoneOther},
      {"--model Android --screen 480x800", DeviceClass::otherUpTo800},
      {"--model Android --screen 480x854", DeviceClass::otherUpTo860},
      {"--model Android --screen 540x960", DeviceClass::otherUpTo960},
      {"--model Android --screen 1080x1920", DeviceClass::otherOver960},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::istringstream words(c.args);
    for (std::string w; words >> w;) args.push_back(w);
    std::string error;
    std::optional<eng::RunOptions> o = eng::parseRunOptions(args, error);
    // Must stop the test here, because the options are dereferenced below; the rows after a
    // refused one do not run.
    ASSERT_TRUE(o) << c.args << ": " << error;
    // Declared before the engine so that it is destroyed after it: the documents folder exists as
    // long as the engine does.
    test::TempDir docs;
    // These three settings replace whatever parsing left there and must be set before the engine
    // is constructed from them. The model and the screen stay as the command line gave them.
    o->engine.headless = true;
    o->engine.documents = docs.path();
    o->engine.resources = test::resourcesDir();
    eng::Engine e(o->engine);
    EXPECT_EQ(app::configureLaunch(e), c.cls) << c.args;
  }
}

TEST(AppLaunch, ContentAreaByClass) {
  struct Case {
    DeviceClass cls;
    float w, h;
    eng::Fit fit;
  };
  const Case cases[] = {
      {DeviceClass::ipad, 1023, 767, eng::Fit::Letterbox},
      {DeviceClass::iphoneTall, 1135, 639, eng::Fit::Letterbox},
      {DeviceClass::otherUpTo800, 959, 639, eng::Fit::Stretch},
      {DeviceClass::otherUpTo860, 959, 639, eng::Fit::Stretch},
      {DeviceClass::otherUpTo960, 959, 639, eng::Fit::Stretch},
      {DeviceClass::otherOver960, 1023, 767, eng::Fit::Stretch},
      {DeviceClass::iphoneOther, 959, 639, eng::Fit::Letterbox},
  };
  for (const Case& c : cases) {
    const eng::LaunchConfig a = app::contentArea(c.cls);
    const char* name = app::deviceClassName(c.cls);
    EXPECT_EQ(a.contentWidth, c.w) << name;
    EXPECT_EQ(a.contentHeight, c.h) << name;
    EXPECT_EQ(a.fit, c.fit) << name;
    // The frame rate is pinned for this class alone; the other rows say nothing about theirs.
    if (c.cls == DeviceClass::ipad) {
      EXPECT_EQ(a.fps, 60) << name;
    }
  }
}

// The engine is configured from its own device, and the stage metrics follow the content area and
// the screen: margins only where a letterbox screen is wider (or taller) than the content area.
TEST(AppLaunch, StageMetricsFromTheDeviceScreen) {
  struct Case {
    const char* what;
    const char* model;
    // Passed to the device as given, usually upright, while W and H below are landscape. The last
    // row swaps the two and expects the same result as the row before it.
    int pixelW, pixelH;
    DeviceClass cls;
    float W, H;
    // For example, 1200x1920 has a ratio of 1.6 against 1023/767, about 1.33. With the height
    // filled, 767 units high means about 1227 units wide, well over 1023.
    bool wideMargins;  // BW > W
  };
  const Case cases[] = {
      {"tablet, design screen", "iPad", 768, 1024, DeviceClass::ipad, 1023, 767, false},
      {"tablet, 16:10 screen", "iPad", 1200, 1920, DeviceClass::ipad, 1023, 767, true},
      {"tall phone", "iPhone", 640, 1136, DeviceClass::iphoneTall, 1135, 639, false},
      {"phone, 3:2 screen", "iPhone", 640, 960, DeviceClass::iphoneOther, 959, 639, false},
      {"phone, 16:9 screen", "iPhone", 540, 960, DeviceClass::iphoneOther, 959, 639, true},
      {"other, 800", "Android", 480, 800, DeviceClass::otherUpTo800, 959, 639, false},
      {"other, 854", "Android", 480, 854, DeviceClass::otherUpTo860, 959, 639, false},
      {"other, 960", "Android", 540, 960, DeviceClass::otherUpTo960, 959, 639, false},
      {"other, 1920", "Android", 1080, 1920, DeviceClass::otherOver960, 1023, 767, false},
      {"other, profile given long side first", "Android", 1920, 1080, DeviceClass::otherOver960, 1023, 767, false},
  };
  for (const Case& c : cases) {
    // Constructing the world configures the launch and then sets the stage metrics. The checks
    // read app-wide values, so they must run before another world is built.
    apptest::World world(c.model, c.pixelW, c.pixelH);
    EXPECT_EQ(app::deviceClass(), c.cls) << c.what;
    EXPECT_EQ(app::W, c.W) << c.what;
    EXPECT_EQ(app::H, c.H) << c.what;
    EXPECT_EQ(app::centerX, c.W / 2) << c.what;
    EXPECT_EQ(app::centerY, c.H / 2) << c.what;
    // Taken from the app's own rule for the class, which ContentAreaByClass checks against fixed
    // values.
    const bool stretch = app::contentArea(c.cls).fit == eng::Fit::Stretch;
    if (stretch) {
      EXPECT_EQ(app::BW, app::W) << c.what;
      EXPECT_EQ(app::BH, app::H) << c.what;
    } else {
      // Only lower bounds, since a screen can be slightly narrower in shape than its content:
      // 640x960 is 1.5 but 959/639 is a little more, so by proportion the full height is about
      // 639.3, not 639. The 0.01 allows for float rounding.
      EXPECT_GE(app::BW, app::W - 0.01f) << c.what;
      EXPECT_GE(app::BH, app::H - 0.01f) << c.what;
    }
    if (c.wideMargins) {
      // A whole unit is demanded so that rounding cannot pass for a margin.
      EXPECT_GT(app::BW, app::W + 1) << c.what;
      EXPECT_NEAR(app::BH, app::H, 0.01) << c.what;
    }
  }
  // centerX is W / 2, as on the tablet.
  apptest::World tablet;
  // The default world is the first device, the 768x1024 iPad, whose width of 1023 halves to 511.5.
  // A literal is used so that an integer division, giving 511, would fail.
  EXPECT_FLOAT_EQ(app::centerX, 511.5f);
  EXPECT_FLOAT_EQ(app::centerY, 383.5f);
}
