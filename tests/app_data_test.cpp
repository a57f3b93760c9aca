// The shared settings record, the picture loaders, the scale tables and the JSON file helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app_harness.h"

namespace fs = std::filesystem;
using app::DeviceClass;

TEST(AppData, FreshRecordHoldsTheInitialValues) {
  app::data.charName = "boy";
  app::data.level = 2;
  app::data.levelValue = 8;
  app::data.pairValue = 4;
  app::data.time = 30;
  app::data.coverImg = "mgamehard";
  app::data.soundFlag = true;
  app::data.mGameOverlayFlag = false;
  app::data.findMeGameOverlayFlag = false;
  app::data.highScore = 7;
  app::resetData();

  const app::Data& d = app::data;
  EXPECT_EQ(d.charName, "girl");
  EXPECT_EQ(d.level, 0);
  EXPECT_EQ(d.levelValue, 0);
  EXPECT_EQ(d.pairValue, 0);
  EXPECT_EQ(d.time, 0);
  EXPECT_EQ(d.coverImg, "");
  EXPECT_FALSE(d.soundFlag);
  EXPECT_TRUE(d.mGameOverlayFlag);
  EXPECT_TRUE(d.findMeGameOverlayFlag);
  EXPECT_FALSE(d.highScore.has_value());
  EXPECT_EQ(d.assets, "assets/");
  EXPECT_EQ(d.sprites, "sprites");
  EXPECT_EQ(d.sfxSounds, "sounds/sfx/");
  EXPECT_EQ(d.selectSounds, "sounds/english/");
  EXPECT_EQ(d.font, "Sketch Block Bold");
  EXPECT_EQ(d.articleFontHadder, "Tahoma Negreta");
  EXPECT_EQ(d.articleFont, "Tahoma Normal");
  EXPECT_EQ(d.fontSize, 46);
  EXPECT_FALSE(d.scenePrefix.empty());
}

// The helpers set the pair of their table for the class; page scaling differs from sheet scaling
// on two classes; the back offset is the next offset turned round.
TEST(AppData, ScaleHelpersAndTablesByClass) {
  struct Pairs {
    app::ScalePair scaling, sheetObject, sheet, page;
    float next, back;
  };
  const app::ByClass<Pairs> expected = {{
      {{0.5f, 0.5f}, {1, 1}, {1, 1}, {1, 1}, 0, 0},                   // ipad
      {{0.5f, 0.5f}, {0.9f, 0.9f}, {1.12f, 1}, {1.12f, 1}, -5, 5},    // iphoneTall
      {{0.45f, 0.5f}, {0.9f, 1}, {0.94f, 1}, {0.94f, 1}, -2, 2},      // otherUpTo800
      {{0.35f, 0.5f}, {0.75f, 1}, {0.95f, 1.2f}, {0.75f, 1}, -5, 5},  // otherUpTo860
      {{0.44f, 0.5f}, {0.9f, 1}, {0.94f, 1}, {0.94f, 1}, 3, -3},      // otherUpTo960
      {{0.4f, 0.5f}, {0.8f, 1.05f}, {1, 1.25f}, {1, 1.2f}, 0, 0},     // otherOver960
      {{0.5f, 0.5f}, {0.9f, 0.9f}, {1, 1}, {1, 1}, -30, 30},          // iphoneOther
  }};
  for (const apptest::Device& dev : apptest::devices()) {
    apptest::World world(dev);
    const Pairs& want = expected[app::classIndex(dev.cls)];
    const char* name = app::deviceClassName(dev.cls);
    ASSERT_EQ(app::deviceClass(), dev.cls);
    eng::Box box = world.engine().display().rect(eng::Group(), 10, 10);
    box.setScale(3, 3);  // helpers set the scale, they do not multiply it
    const std::pair<void (*)(eng::Node), app::ScalePair> helpers[] = {{app::scalingObject, want.scaling},
                                                                      {app::sheetScalingObject, want.sheetObject},
                                                                      {app::sheetScaling, want.sheet}};
    for (const auto& [helper, pair] : helpers) {
      helper(box);
      EXPECT_FLOAT_EQ(box.xScale(), pair.x) << name;
      EXPECT_FLOAT_EQ(box.yScale(), pair.y) << name;
    }
    EXPECT_FLOAT_EQ(app::pageScaling().x, want.page.x) << name;
    EXPECT_FLOAT_EQ(app::pageScaling().y, want.page.y) << name;
    EXPECT_EQ(app::nextOffsetX(), want.next) << name;
    EXPECT_EQ(app::backOffsetX(), want.back) << name;
    EXPECT_EQ(app::backOffsetX(), -app::nextOffsetX()) << name;
  }
}

// A 200 x 100 picture shows 100 x 50 large; scalingObject on otherUpTo860 replaces the half scale.
TEST(AppData, RetinaLoaderShowsHalfThePixelSize) {
  apptest::World world(apptest::devices()[app::classIndex(DeviceClass::otherUpTo860)]);
  const std::string path = app::data.assets + "how_3_hand.png";  // 160 x 200 pixels
  for (auto loader : {app::loadRetinaGraphicPng, app::loadRetinaGraphicJpg}) {
    const std::size_t before = world.engine().display().stage().count();
    eng::Picture p = loader(path);
    EXPECT_EQ(p.width(), 160);
    EXPECT_EQ(p.height(), 200);
    EXPECT_FLOAT_EQ(p.xScale(), 0.5f);
    EXPECT_FLOAT_EQ(p.yScale(), 0.5f);
    EXPECT_FLOAT_EQ(p.anchorX(), 0.5f);
    EXPECT_FLOAT_EQ(p.contentBounds().width, 80);
    EXPECT_FLOAT_EQ(p.contentBounds().height, 100);
    // On the stage, in no scene's group, and the probe picture is gone.
    EXPECT_EQ(p.parent(), world.engine().display().stage());
    EXPECT_EQ(std::size_t(world.engine().display().stage().count()), before + 1);
    app::scalingObject(p);
    EXPECT_FLOAT_EQ(p.contentBounds().width, 160 * 0.35f);
    EXPECT_FLOAT_EQ(p.contentBounds().height, 100);
    p.remove();
  }
}

class AppFiles : public ::testing::Test {
 protected:
  apptest::World world;
  fs::path docs() const { return fs::path(world.documents()); }
};

TEST_F(AppFiles, FetchGivesTheContentOrAnEmptyList) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file at all
    eng::Json expected;
  };
  const Case cases[] = {
      {"missing file", nullptr, eng::Json::array()},
      {"a list of two numbers", "[3, 4]", eng::Json::array({3, 4})},
      {"records", R"([{"highScore": 5}, {"highScore": 0}])",
       eng::Json::array({{{"highScore", 5}}, {{"highScore", 0}}})},
      {"not JSON", "high scores: 5", eng::Json::array()},
      {"cut short", R"([{"highScore": 5},)", eng::Json::array()},
      {"empty file", "", eng::Json::array()},
  };
  for (const Case& c : cases) {
    fs::remove(docs() / "scores.json");
    if (c.text) test::writeFile(docs() / "scores.json", c.text);
    EXPECT_EQ(app::fetchData("scores.json", eng::Dir::Documents), c.expected) << c.what;
  }
  // A directory where the file should be cannot be read as one.
  fs::create_directories(docs() / "folder.json");
  EXPECT_EQ(app::fetchData("folder.json", eng::Dir::Documents), eng::Json::array());
  // The packaged files are read from the resources.
  EXPECT_TRUE(app::fetchData("mGame.json", eng::Dir::Resources).is_array());
  EXPECT_EQ(app::fetchData("mGame.json", eng::Dir::Documents), eng::Json::array());
}

TEST_F(AppFiles, SaveThenFetchGivesAnEqualTable) {
  const eng::Json tables[] = {
      eng::Json::array(),
      eng::Json::array({{{"highScore", 12}, {"extra", "kept"}}, {{"highScore", 0}}, {{"highScore", 3}}}),
      eng::Json::array({1, "two", nullptr, true, 2.5}),
  };
  for (const eng::Json& t : tables) {
    app::saveData(t, "mGame.json");
    EXPECT_EQ(app::fetchData("mGame.json", eng::Dir::Documents), t) << t.dump();
  }
  // An empty list is written as an empty JSON list.
  app::saveData(eng::Json::array(), "empty.json");
  EXPECT_EQ(eng::decodeJson(test::readFile(docs() / "empty.json")), eng::Json::array());
  // Text that is not valid UTF-8 does not stop the write.
  app::saveData(eng::Json::array({std::string("bad \xff byte")}), "odd.json");
  EXPECT_TRUE(fs::exists(docs() / "odd.json"));
  EXPECT_EQ(app::fetchData("odd.json", eng::Dir::Documents).size(), 1u);
  EXPECT_TRUE(test::traceOf(world.engine(), "console").empty());
}

// When the new content cannot be written, the old file stays as it was and one console line says so.
TEST_F(AppFiles, FailedSaveKeepsTheOldFile) {
  app::saveData(eng::Json::array({{{"highScore", 9}}}), "mGame.json");
  const std::string before = test::readFile(docs() / "mGame.json");
  // The documents folder is made read-only; as the superuser ignores that, the temporary file the
  // new content would go to is also blocked by a folder of the same name.
  fs::create_directory(docs() / ("mGame.json.tmp" + std::to_string(::getpid())));
  fs::permissions(docs(), fs::perms::owner_read | fs::perms::owner_exec);
  app::saveData(eng::Json::array({{{"highScore", 1}}}), "mGame.json");
  fs::permissions(docs(), fs::perms::owner_all);

  EXPECT_EQ(test::readFile(docs() / "mGame.json"), before);
  EXPECT_EQ(app::fetchData("mGame.json", eng::Dir::Documents), eng::Json::array({{{"highScore", 9}}}));
  const auto lines = test::traceOf(world.engine(), "console");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("mGame.json"), std::string::npos);
}

TEST_F(AppFiles, SaveRefusesANameOutsideTheDocuments) {
  app::saveData(eng::Json::array({1}), "../escape.json");
  EXPECT_FALSE(fs::exists(docs().parent_path() / "escape.json"));
  EXPECT_EQ(test::traceOf(world.engine(), "console").size(), 1u);
}
