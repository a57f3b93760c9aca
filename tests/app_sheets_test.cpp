// The shared sheets' table, building sheets by name, and how their sequences play.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app_harness.h"

namespace {

// Scans the table in order for an exact name match and gives nullptr when there is none, so
// callers check before dereferencing. The loop variable has to stay a reference: the returned
// pointer is to the table's own row, and a pointer to a copy would dangle.
const app::SharedSheetSpec* row(const std::string& sheet) {
  for (const auto& r : app::sharedSheetTable())
    if (r.sheet == sheet) return &r;
  return nullptr;
}

}  // namespace

TEST(AppSheets, TableListsTheFortyTwoSheetsInBuildOrder) {
  const auto& table = app::sharedSheetTable();
  // Must stop the test on failure, since the fixed points below index the table up to 41.
  ASSERT_EQ(table.size(), 42u);
  // Order: a few fixed points of the build order.
  const std::pair<std::size_t, const char*> order[] = {
      {0, "nextSheet"},
      {1, "backSheet"},
      {2, "homeSheet"},
      {3, "menu_animSheetpemko"},
      {9, "menu_animSheetparentbtn"},
      {10, "whatFive_mOneSheet"},
      {17, "whatSeven_pOneSheet"},
      {22, "howThree_girlSheet"},
      {32, "howFive_handSheet"},
      {33, "level1_effectsheet"},
      {41, "level3_handsheet"},
  };
  // The names are C strings, so they are compared by their characters; EXPECT_EQ would compare the
  // pointers.
  for (const auto& [i, name] : order) EXPECT_STREQ(table[i].sheet, name) << i;
  // Sets drop duplicates, so 42 entries from 42 rows prove that no sheet or options name is used
  // twice.
  std::set<std::string> sheets, options;
  for (const auto& r : table) {
    sheets.insert(r.sheet);
    options.insert(r.options);
    EXPECT_EQ(r.sequence.start, 1) << r.sheet;
  }
  EXPECT_EQ(sheets.size(), 42u);
  EXPECT_EQ(options.size(), 42u);
}

TEST(AppSheets, SequenceValuesOfTheTable) {
  struct Case {
    const char* sheet;
    const char* options;
    const char* descriptor;
    int count;
    eng::Ms time;
    // Compared with loopCount: 0 repeats for ever, any other number is how many times the sequence
    // plays.
    int passes;
    const char* label;
  };
  const Case cases[] = {
      {"nextSheet", "nextOptions", "nextanim", 18, 750, 0, "bhandOptions"},
      {"backSheet", "backOptions", "backanim", 18, 750, 0, "bhandOptions"},
      {"homeSheet", "homeOptions", "homeanim", 12, 600, 0, "bhandOptions"},
      {"menu_animSheetiam", "menu_sheetOptionsiam", "menu_iam", 43, 1791, 1, "whatOptions"},
      {"menu_animSheetparentbtn", "menu_sheetOptionsparentbtn", "menu_parentbtn", 12, 833, 1, "whatOptions"},
      {"whatFive_pOneSheet", "whatFive_pOneOptions", "what_p5_p1", 122, 4000, 1, "pOneInstance"},
      {"whatFive_bubbleSheet", "whatFive_bubbleOptions", "what_p5_bub1", 45, 1875, 1, "bubbleInstance"},
      {"whatSix_bubbleSheet", "whatSix_bubbleOptions", "what_p6_van", 10, 416, 0, "bhandOptions"},
      {"whatSeven_pFiveSheet", "whatSeven_pFiveOptions", "what_p7_pop05", 451, 18791, 1, "bhandOptions"},
      {"howThree_boySheet", "howThree_boyOptions", "how_3_boynoanim", 35, 1500, 1, "boyOptions"},
      {"howThree_answerTwoSheet", "howThree_answerTwoOptions", "how_3_answertwo", 70, 3000, 1, "answerTwoOptions"},
      {"howFour_bubSheet", "howFour_bubOptions", "how_4_bub", 70, 2916, 3, "bhandOptions"},
      {"howFour_bathSheet", "howFour_bathOptions", "how_4_bathanim", 70, 1578, 3, "bhandOptions"},
      {"howFive_handSheet", "howFive_handOptions", "how_5_hand", 18, 750, 0, "bhandOptions"},
      {"level1_CharSheet", "level1_CharOptions", "level1_face", 11, 458, 0, "bhandOptions"},
      {"level3_handsheet", "level3_handoptions", "level3_hand", 26, 1083, 0, "bhandOptions"},
  };
  for (const Case& c : cases) {
    const app::SharedSheetSpec* r = row(c.sheet);
    // Ends the whole test at the first missing row, because the checks below dereference it.
    ASSERT_NE(r, nullptr) << c.sheet;
    EXPECT_STREQ(r->options, c.options);
    EXPECT_STREQ(r->descriptor, c.descriptor);
    EXPECT_EQ(r->sequence.count, c.count) << c.sheet;
    EXPECT_EQ(r->sequence.time, c.time) << c.sheet;
    EXPECT_EQ(r->sequence.loopCount, c.passes) << c.sheet;
    EXPECT_EQ(r->sequence.name, c.label) << c.sheet;
  }
}

// Every time follows count x 1000 / 24, cut to whole ms, except the eight that state their own.
TEST(AppSheets, TimesFollowTheFrameRateRuleExceptTheEightOwnTimes) {
  const std::set<std::string> ownTimes = {
      "homeOptions",         "menu_sheetOptionsparentbtn", "whatFive_pOneOptions",      "howThree_girlOptions",
      "howThree_boyOptions", "howThree_answerOneOptions",  "howThree_answerTwoOptions", "howFour_bathOptions"};
  std::set<std::string> departing;
  // Multiplying before the integer division matters: 43 frames give 43000 / 24 = 1791, while 43 /
  // 24 first would give 1 and then 1000. The home row departs because its 12 frames would give
  // 500, not 600.
  for (const auto& r : app::sharedSheetTable())
    if (r.sequence.time != eng::Ms(r.sequence.count * 1000 / 24)) departing.insert(r.options);
  // Equality of the sets works both ways: an unlisted row that breaks the rule fails, and so does
  // a listed row that follows it.
  EXPECT_EQ(departing, ownTimes);
  EXPECT_EQ(app::loadingOptions().count * 1000 / 24, app::loadingOptions().time);  // 22 frames: 916 ms
}

// The world is a member, so it is constructed before SetUp builds the sheets, and each test gets
// its own world and trace.
class AppSheetsBuilt : public ::testing::Test {
 protected:
  apptest::World world;
  void SetUp() override { app::buildSharedSheets(); }
};

TEST_F(AppSheetsBuilt, EveryRowBuildsAndFourPlayFewerFramesThanTheirSheet) {
  EXPECT_TRUE(app::sharedSheetsBuilt());
  EXPECT_TRUE(test::traceOf(world.engine(), "error").empty());
  std::set<std::string> shorter;
  for (const auto& r : app::sharedSheetTable()) {
    const app::SharedSheet& s = app::sharedSheet(r.sheet);
    ASSERT_TRUE(s.sheet) << r.sheet;
    const int frames = int(s.sheet->frames.size());
    // Frames count from 1, so the last one played is start + count - 1: start 1 with 12 frames
    // ends on 12, not 13.
    EXPECT_LE(s.options.start + s.options.count - 1, frames) << r.sheet;
    if (s.options.count < frames) shorter.insert(r.options);
  }
  // The parentheses around the set keep the macro from splitting its arguments at the commas
  // inside the braces.
  EXPECT_EQ(shorter, (std::set<std::string>{"homeOptions", "menu_sheetOptionsparentbtn", "whatFive_bubbleOptions",
                                            "level3_handoptions"}));
  struct Canvas {
    const char* sheet;
    int w, h;
  };
  for (const Canvas& c : {Canvas{"nextSheet", 1024, 768}, Canvas{"homeSheet", 112, 112},
                          Canvas{"howFive_handSheet", 334, 768}, Canvas{"level1_effectsheet", 181, 189},
                          Canvas{"level1_CharSheet", 129, 170}, Canvas{"level3_handsheet", 115, 465}}) {
    EXPECT_EQ(app::sharedSheet(c.sheet).sheet->canvasWidth, c.w) << c.sheet;
    EXPECT_EQ(app::sharedSheet(c.sheet).sheet->canvasHeight, c.h) << c.sheet;
  }
}

TEST_F(AppSheetsBuilt, SheetsAreFoundByTheirNames) {
  // buildSheet takes the descriptor name, here "nextanim", while sharedSheet goes by the table's
  // sheet name, "nextSheet".
  EXPECT_TRUE(app::buildSheet("nextanim"));
  eng::SheetRef loading = app::buildSheet(app::kLoadingSheet);
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->frames.size(), 22u);
  EXPECT_EQ(loading->image, "sprites/mainloading.png");
  // With no errors up to here, the two counted at the end can only come from the two unknown
  // names.
  EXPECT_TRUE(test::traceOf(world.engine(), "error").empty());

  // Unknown names are reported and give nothing to draw.
  EXPECT_FALSE(app::buildSheet("no_such_sheet"));
  EXPECT_FALSE(app::sharedSheet("noSuchSheet").sheet);
  EXPECT_EQ(test::traceOf(world.engine(), "error").size(), 2u);
}

// homeOptions pulses over frames 1-12 every 600 ms and never reaches 13-18.
TEST_F(AppSheetsBuilt, HomeSequenceLoopsTwelveFramesEverySixHundredMs) {
  eng::Sprite s = app::sharedSprite(eng::Group(), "homeSheet");
  s.play();
  int highest = 0;
  // The checks run before the clock advances, so t is the time since play(). Twelve frames in 600
  // ms are 50 ms each: frame 12 starts at 550, and 600 is already frame 1 of the next pass.
  for (eng::Ms t = 0; t < 2400; t += 10) {
    highest = std::max(highest, s.sheetFrame());
    if (t == 0 || t == 600 || t == 1200) {
      EXPECT_EQ(s.frame(), 1) << t;
    }
    if (t == 550 || t == 1150) {
      EXPECT_EQ(s.frame(), 12) << t;
    }
    world.engine().advance(10);
  }
  EXPECT_EQ(highest, 12);
  EXPECT_FALSE(s.ended());
}

// One pass ends once; three passes end once after three times the pass; for ever never ends.
TEST(AppSheets, EndEventsFollowThePasses) {
  struct Case {
    const char* sheet;
    eng::Ms endsAt;  // -1: never
  };
  for (const Case& c : {Case{"menu_animSheetiam", 1791}, Case{"howFour_bubSheet", 3 * 2916}, Case{"nextSheet", -1}}) {
    // A new world for each case restarts the clock, so the recorded times compare directly with
    // endsAt. In a shared world the second case would start 20000 ms late.
    apptest::World fresh;
    app::buildSharedSheets();
    eng::Sprite s = app::sharedSprite(eng::Group(), c.sheet);
    std::vector<eng::Ms> ends;
    s.onEnded([&] { ends.push_back(fresh.engine().now()); });
    s.play();
    // Long enough for the three passes, 3 x 2916 = 8748 ms, and for over 26 passes of the 750 ms
    // endless one.
    fresh.engine().advance(20000);
    if (c.endsAt < 0) {
      EXPECT_TRUE(ends.empty()) << c.sheet;
    } else {
      // Comparing the whole list checks the time and also that the event came just once.
      EXPECT_EQ(ends, std::vector<eng::Ms>{c.endsAt}) << c.sheet;
      EXPECT_EQ(s.frame(), s.sequence().count) << c.sheet;  // rests on its last frame
    }
  }
}
