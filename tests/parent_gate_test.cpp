// The number gate in virtual time: its keypad laid out by the class table, the challenge read off
// the screen and entered as a grown-up would, misses, the delete key, the 250 ms check and the two
// ways out (the parents' page and the home key).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "parent_world.h"

using parenttest::asset;
using parenttest::sfx;

namespace {

constexpr int kDelete = 11;

class Gate {
 public:
  explicit Gate(const apptest::Device& d = apptest::devices()[0]) : w(d), e(w.e) {
    w.standIn("parent");
    w.go("passcode");
    e.advance(10);
  }

  eng::Picture off(int id) { return w.gateKey(id); }
  eng::Picture on(int id) { return w.picture(asset("bu_" + std::to_string(id) + "_on.png")); }
  eng::Picture panel() { return w.picture(asset("panel_pass.png")); }
  void press(int id) { w.tap(off(id)); }

  // The two texts of the gate: the challenge (built first) and the entry.
  eng::Text challengeText() { return w.texts("passcode").at(0); }
  eng::Text entryText() { return w.texts("passcode").at(1); }
  std::vector<std::string> words() { return w.gateWords(); }
  std::vector<int> answer() { return w.gateAnswer(); }
  // A key that is not in the challenge.
  int wrongKey() {
    const std::vector<int> a = answer();
    for (int k = 1; k <= 9; ++k)
      if (std::find(a.begin(), a.end(), k) == a.end()) return k;
    return 0;
  }
  std::size_t clicks() { return w.count("sound play " + sfx("click.mp3")); }

  parenttest::ParentWorld w;
  eng::Engine& e;
};

void expectNear(float actual, float expected, const char* what) { EXPECT_NEAR(actual, expected, 0.01f) << what; }

bool sameBox(const eng::Rect& a, const eng::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

// The keypad by the class table: three rows touching edge to edge, the 0 key under the 8, the
// delete key beside the entry line, the two texts on the panel; on classes where the table differs.
TEST(NumberGate, KeypadAndTextsStandWhereTheClassTablePutsThem) {
  struct Case {
    app::DeviceClass cls;
    float rowStartDivisor, firstRowDivisor, deleteFromRight, entryFromTop, entrySize;
  };
  const Case cases[] = {
      {app::DeviceClass::ipad, 2.3f, 2.23f, 110, 225, 43.2f},
      {app::DeviceClass::otherUpTo860, 2.2f, 2.23f, 70, 225, 35.2f},
      {app::DeviceClass::otherOver960, 2.23f, 2.23f, 90, 220, 28.8f},
      {app::DeviceClass::iphoneOther, 2.3f, 2.28f, 110, 225, 35.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(app::deviceClassName(c.cls));
    Gate g(apptest::devices()[app::classIndex(c.cls)]);
    ASSERT_EQ(app::deviceClass(), c.cls);
    const app::ScalePair scale = app::byClass(app::scalingObjectTable());
    const eng::Rect panel = g.panel().contentBounds();
    expectNear(panel.x + panel.width / 2, app::centerX, "panel x");
    expectNear(panel.y + panel.height / 2, app::centerY, "panel y");

    const eng::Rect one = g.off(1).contentBounds();
    const float rowStart = app::W / c.rowStartDivisor;
    expectNear(one.x + one.width / 2, rowStart, "first column");
    expectNear(one.y, app::H / c.firstRowDivisor, "first row");
    expectNear(one.width, g.off(1).width() * scale.x, "key width");
    for (int id = 1; id <= 9; ++id) {
      const eng::Rect k = g.off(id).contentBounds();
      const int col = (id - 1) % 3, row = (id - 1) / 3;
      expectNear(k.x, one.x + col * one.width, "key x");
      expectNear(k.y, one.y + row * one.height, "key top");
      EXPECT_TRUE(sameBox(g.on(id).contentBounds(), k)) << id;  // the lit picture lies exactly over it
      EXPECT_FALSE(g.on(id).visible()) << id;
      EXPECT_EQ(g.off(id).name(), std::to_string(id));
    }
    const eng::Rect zero = g.off(0).contentBounds();
    expectNear(zero.x, g.off(8).contentBounds().x, "0 under 8");
    expectNear(zero.y, one.y + 3 * one.height, "0 row");
    const eng::Rect del = g.off(kDelete).contentBounds();
    expectNear(del.x + del.width / 2, panel.right() - c.deleteFromRight, "delete x");
    expectNear(del.y, panel.y + 185, "delete top");
    EXPECT_TRUE(sameBox(g.on(kDelete).contentBounds(), del));

    eng::Text challenge = g.challengeText(), entry = g.entryText();
    expectNear(challenge.x(), app::centerX, "challenge x");
    expectNear(challenge.y(), panel.y + 145, "challenge y");
    expectNear(entry.x(), app::centerX, "entry x");
    expectNear(entry.y(), panel.y + c.entryFromTop, "entry y");
    EXPECT_EQ(g.entryText().text(), "");
    EXPECT_EQ(g.words().size(), 3u);
  }
}

// The seeded challenge entered key by key: each key clicks and lights for 100 ms of its own, the
// digits appear, and 250 ms after the third key the gate switches to the parents' page, silently.
TEST(NumberGate, TheRightDigitsOpenTheParentsPage250msAfterTheThirdKey) {
  Gate g;
  const std::vector<int> keys = g.answer();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(std::set<int>(keys.begin(), keys.end()).size(), 3u);

  std::string shown;
  const eng::Ms first = g.e.now();
  g.press(keys[0]);
  shown += std::to_string(keys[0]);
  EXPECT_TRUE(g.on(keys[0]).visible());
  g.e.advance(60);
  g.press(keys[1]);  // both lit, each dark 100 ms after its own tap
  shown += std::to_string(keys[1]);
  EXPECT_TRUE(g.on(keys[0]).visible());
  EXPECT_TRUE(g.on(keys[1]).visible());
  g.e.advanceTo(first + 100);
  EXPECT_FALSE(g.on(keys[0]).visible());
  EXPECT_TRUE(g.on(keys[1]).visible());
  g.e.advanceTo(first + 160);
  EXPECT_FALSE(g.on(keys[1]).visible());
  EXPECT_EQ(g.entryText().text(), shown);

  const eng::Ms third = g.e.now();
  g.press(keys[2]);
  shown += std::to_string(keys[2]);
  EXPECT_EQ(g.entryText().text(), shown);
  EXPECT_EQ(g.clicks(), 3u);
  g.e.advance(249);
  EXPECT_EQ(g.w.current(), "passcode");
  g.e.advance(1);
  EXPECT_EQ(g.w.current(), "parent");
  EXPECT_EQ(g.w.at("scene show parent"), third + 250);
  EXPECT_EQ(g.w.count("scene show parent"), 1u);
  EXPECT_EQ(g.w.count("sound play"), 3u);  // the switch has no sound of its own
  EXPECT_FALSE(g.e.scenes().loaded(app::sceneId("passcode")));
}

// A miss: a fourth key during the wait only clicks; 250 ms after the third key the entry is
// cleared and a new challenge of three different words drawn; no sound, and the gate stays open.
TEST(NumberGate, AWrongEntryIsClearedSilentlyAndANewChallengeDrawn) {
  Gate g;
  const std::string before = g.challengeText().text();
  const int wrong = g.wrongKey();
  const std::vector<int> keys = g.answer();
  g.press(keys[0]);
  g.press(wrong);
  const eng::Ms third = g.e.now();
  g.press(keys[2]);
  g.e.advance(150);  // the lit keys are dark again
  g.press(keys[1]);  // a fourth key during the wait: a click, no light, no entry
  EXPECT_FALSE(g.on(keys[1]).visible());
  EXPECT_EQ(g.clicks(), 4u);
  EXPECT_EQ(g.entryText().text().size(), 3u);

  g.e.advanceTo(third + 250);
  EXPECT_EQ(g.w.current(), "passcode");
  EXPECT_EQ(g.entryText().text(), "");
  EXPECT_NE(g.challengeText().text(), before);
  const std::vector<int> next = g.answer();
  EXPECT_EQ(std::set<int>(next.begin(), next.end()).size(), 3u);
  EXPECT_EQ(g.w.count("sound play"), 4u);

  // The new challenge is entered as usual.
  for (int k : next) g.press(k);
  g.e.advance(250);
  EXPECT_EQ(g.w.current(), "parent");
}

// The delete key: silent; nothing at all with no entry; takes back the last entry, keeping a 0
// entered before it; during the wait it leaves two entries, which the check counts as a miss.
TEST(NumberGate, DeleteTakesBackTheLastEntryWithoutASound) {
  Gate g;
  g.press(kDelete);
  EXPECT_FALSE(g.on(kDelete).visible());
  EXPECT_EQ(g.clicks(), 0u);

  g.press(4);
  g.press(kDelete);
  EXPECT_TRUE(g.on(kDelete).visible());
  EXPECT_EQ(g.entryText().text(), "");
  EXPECT_EQ(g.clicks(), 1u);
  g.e.advance(100);
  EXPECT_FALSE(g.on(kDelete).visible());

  g.press(0);
  g.press(7);
  g.press(kDelete);
  EXPECT_EQ(g.entryText().text(), "0");
  g.press(kDelete);

  // Delete while the check is pending: two digits remain, then a miss and a new challenge.
  const std::string before = g.challengeText().text();
  const std::vector<int> keys = g.answer();
  for (int k : keys) g.press(k);
  g.e.advance(100);
  g.press(kDelete);
  EXPECT_EQ(g.entryText().text(), std::to_string(keys[0]) + std::to_string(keys[1]));
  g.e.advance(150);
  EXPECT_EQ(g.w.current(), "passcode");
  EXPECT_EQ(g.entryText().text(), "");
  EXPECT_NE(g.challengeText().text(), before);
  EXPECT_EQ(g.w.count("sound play"), 6u);
}

// "zero" is entered with the 0 key, shown as "0", and survives a delete of the digit after it.
// Repeated digits are always misses, so the test draws challenges until one begins with "zero".
TEST(NumberGate, ZeroIsTheZeroKeyAndRepeatedDigitsAlwaysMiss) {
  Gate g;
  int tries = 0;
  while (g.words().at(0) != "zero") {
    ASSERT_LT(++tries, 300) << "no challenge began with zero";
    for (int i = 0; i < 3; ++i) g.press(1);
    g.e.advance(250);
    ASSERT_EQ(g.w.current(), "passcode");
    ASSERT_EQ(g.entryText().text(), "");
    const std::vector<std::string> words = g.words();
    ASSERT_EQ(std::set<std::string>(words.begin(), words.end()).size(), 3u);
  }
  const std::vector<int> keys = g.answer();
  g.press(0);
  g.press(keys[1] == 5 ? 6 : 5);
  g.press(kDelete);
  EXPECT_EQ(g.entryText().text(), "0");
  g.press(keys[1]);
  g.press(keys[2]);
  EXPECT_EQ(g.entryText().text(), "0" + std::to_string(keys[1]) + std::to_string(keys[2]));
  g.e.advance(250);
  EXPECT_EQ(g.w.current(), "parent");
}

// The home key has no busyFlag: two quick taps give two clicks and one switch to the menu.
TEST(NumberGate, TwoQuickHomeTapsClickTwiceAndSwitchOnce) {
  Gate g;
  const eng::Ms tap = g.w.doubleTapCorner();
  EXPECT_EQ(g.clicks(), 2u);
  g.e.advance(g.w.click() * 2);
  EXPECT_EQ(g.w.current(), "menu");
  EXPECT_EQ(g.w.at("scene show menu"), tap + g.w.click());
  EXPECT_EQ(g.w.count("scene show menu"), 1u);
  EXPECT_EQ(g.w.count("scene show"), 2u);  // the gate and the menu
}

// A correct entry while a home click plays: whichever leaving action comes first switches and the
// other does nothing.
TEST(NumberGate, HomeClickAndCorrectEntryRaceAndOnlyTheFirstLeaves) {
  {
    Gate g;  // the home click ends first: the pending check is cancelled
    g.w.tap(eng::Point{50, 50});
    g.w.enterGate();
    ASSERT_LT(g.w.click(), 250);
    g.e.advance(1000);
    EXPECT_EQ(g.w.current(), "menu");
    EXPECT_EQ(g.w.count("scene show parent"), 0u);
  }
  {
    Gate g;  // the check comes first: its cleanUp cuts the click off
    g.w.enterGate();
    const eng::Ms third = g.e.now();
    g.e.advance(250 - g.w.click() / 2);
    g.w.tap(eng::Point{50, 50});
    g.e.advance(1000);
    EXPECT_EQ(g.w.current(), "parent");
    EXPECT_EQ(g.w.at("scene show parent"), third + 250);
    EXPECT_EQ(g.w.count("scene show menu"), 0u);
  }
}
