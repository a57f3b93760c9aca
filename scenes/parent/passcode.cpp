// The number gate in front of the parents' area. Three number words drawn at random stand on a
// panel over an eleven-key keypad; tapping the three matching digits in order lets the grown-up
// through to the parents' page 250 ms after the third key. A wrong entry is cleared silently and a
// new challenge drawn. Every digit tap clicks (also while the check is pending, when it does
// nothing else) and lights its key for 100 ms; the delete key is silent and takes back the last
// entry. The home key keeps no busyFlag: every tap plays "click.mp3", and the first click to end
// clears the scene and switches to the menu, so whichever leaving action comes first wins and the
// cleared scene drops the other.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"

namespace {

// The words of the values 1 to 10; value 10 is the 0 key.
const std::array<const char*, 10> kDigitWords = {"one", "two", "three", "four", "five",
                                                 "six", "seven", "eight", "nine", "zero"};
constexpr int kZeroValue = 10;
constexpr int kDeleteKey = 11;
constexpr std::size_t kEntryLength = 3;
constexpr eng::Ms kLitTime = 100;
constexpr eng::Ms kCheckDelay = 250;

// The keys in the order they are built and laid out; a row ends after 3, 6, 9 and 0.
const std::array<int, 11> kKeyOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, kDeleteKey};

struct GateLayout {
  float rowStartDivisor;  // row start x = W / this (centre of the first column)
  float firstRowDivisor;  // first row top = H / this
  float deleteFromRight;  // delete key x = panel right - this
  float entryFromTop;     // entryText y = panel top + this
  float entrySize;
};

const app::ByClass<GateLayout>& gateLayouts() {
  static const app::ByClass<GateLayout> t = {{
      {2.3f, 2.23f, 110, 225, 0.8f * 54},   // ipad
      {2.3f, 2.28f, 110, 225, 0.8f * 44},   // iphoneTall
      {2.3f, 2.28f, 110, 225, 0.8f * 44},   // otherUpTo800
      {2.2f, 2.23f, 70, 225, 0.8f * 44},    // otherUpTo860
      {2.3f, 2.28f, 110, 225, 0.8f * 44},   // otherUpTo960
      {2.23f, 2.23f, 90, 220, 0.8f * 36},   // otherOver960
      {2.3f, 2.28f, 110, 225, 0.8f * 44},   // iphoneOther
  }};
  return t;
}

constexpr float kChallengeFromTop = 145;
constexpr float kChallengeSize = 30;
constexpr float kDeleteFromTop = 185;

int keyValue(int id) { return id == 0 ? kZeroValue : id; }
// A key's picture, lit or not (a file of data.assets).
std::string keyPicture(int id, bool lit) { return "bu_" + std::to_string(id) + (lit ? "_on.png" : "_off.png"); }
std::string valueDigit(int value) { return value == kZeroValue ? "0" : std::to_string(value); }

class Passcode : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    challengeValues_.clear();
    entryValues_.clear();
    gateLocked_ = false;
    keys_.clear();
    eng::engine().audio().load(click());

    app::inputBlocker(app::centredPicture(contentGroup, app::Data::assets + "background.jpg", app::BW, app::BH),
                      app::Swallow::tapsOnly);
    eng::Picture home = app::homeButton(contentGroup);
    home.onTap([this](eng::Node, const eng::TapEvent&) {
      app::prefetchScene("menu");
      playSound(click(), false, [this](bool) { leave("menu"); });
      return true;
    });

    eng::Picture panel = app::scaledPicture(contentGroup, "panel_pass.png");
    panel.setPosition(app::centerX, app::centerY);
    const eng::Rect panelBox = panel.contentBounds();

    const GateLayout& layout = app::byClass(gateLayouts());
    buildKeypad(layout, panelBox);

    challengeText_ = text("", kChallengeSize, eng::Color{1, 1, 1, 1});
    challengeText_.setPosition(app::centerX, panelBox.y + kChallengeFromTop);
    entryText_ = text("", layout.entrySize, eng::Color{0, 0, 0, 1});
    entryText_.setPosition(app::centerX, panelBox.y + layout.entryFromTop);

    drawChallenge();
  }

 private:
  struct Key {
    int id = 0;
    eng::Picture off;
    eng::Picture on;
  };

  static std::string click() { return app::Data::sfxSounds + "click.mp3"; }

  eng::Text text(const std::string& s, float size, eng::Color color) {
    eng::TextStyle style;
    style.font = app::Data::articleFontHadder;
    style.size = size;
    eng::Text t = eng::engine().display().text(contentGroup, s, style);
    t.setColor(color);
    return t;
  }

  eng::Picture keyButton(int id, bool lit, float x, float top) {
    eng::Picture p = app::scaledPicture(contentGroup, keyPicture(id, lit));
    p.setAnchor(0.5f, 0);
    p.setPosition(x, top);
    p.setName(std::to_string(id));
    return p;
  }

  void buildKeypad(const GateLayout& layout, const eng::Rect& panelBox) {
    const float rowStart = app::W / layout.rowStartDivisor;
    float x = rowStart;
    float y = app::H / layout.firstRowDivisor;
    for (int id : kKeyOrder) {
      Key key{id, keyButton(id, false, x, y), keyButton(id, true, x, y)};
      key.on.setVisible(false);
      const eng::Rect drawn = key.off.contentBounds();
      x += drawn.width;
      if (id == 3 || id == 6 || id == 9 || id == 0) {
        x = rowStart;
        y += drawn.height;
      }
      keys_.push_back(key);
    }
    // The 0 key stands under the 8; the delete key beside the entry line.
    const float eightX = findKey(8).off.x();
    for (eng::Picture p : {findKey(0).off, findKey(0).on}) p.setX(eightX);
    for (eng::Picture p : {findKey(kDeleteKey).off, findKey(kDeleteKey).on})
      p.setPosition(panelBox.right() - layout.deleteFromRight, panelBox.y + kDeleteFromTop);

    for (Key& key : keys_) {
      key.off.onTap([this, id = key.id](eng::Node, const eng::TapEvent&) {
        if (id == kDeleteKey)
          deleteTap();
        else
          digitTap(id);
        return true;
      });
    }
  }

  Key& findKey(int id) {
    for (Key& k : keys_)
      if (k.id == id) return k;
    return keys_.back();
  }

  void light(int id) {
    eng::Picture on = findKey(id).on;
    on.setVisible(true);
    startTimer(kLitTime, [on]() mutable { on.setVisible(false); });
  }

  void showEntry() {
    std::string digits;
    for (int v : entryValues_) digits += valueDigit(v);
    entryText_.setText(digits);
  }

  void digitTap(int id) {
    playSound(click());
    if (gateLocked_) return;
    entryValues_.push_back(keyValue(id));
    light(id);
    showEntry();
    if (entryValues_.size() == kEntryLength) {
      gateLocked_ = true;
      // A right entry lets the grown-up through once the check is due: the page is readied meanwhile.
      if (entryValues_ == challengeValues_) app::prefetchScene("parent");
      startTimer(kCheckDelay, [this] { checkEntry(); });
    }
  }

  void deleteTap() {
    if (entryValues_.empty()) return;
    light(kDeleteKey);
    entryValues_.pop_back();
    showEntry();
  }

  void drawChallenge() {
    eng::Random& random = eng::engine().random();
    std::vector<int> values;
    do {
      values = {random.between(1, 10), random.between(1, 10), random.between(1, 10)};
    } while (values[0] == values[1] || values[0] == values[2] || values[1] == values[2]);
    challengeValues_ = values;
    std::string words;
    for (int v : challengeValues_) words += (words.empty() ? "" : ", ") + std::string(kDigitWords[v - 1]);
    challengeText_.setText(words);
  }

  void checkEntry() {
    if (entryValues_ == challengeValues_) {
      leave("parent");
      return;
    }
    entryValues_.clear();
    showEntry();
    drawChallenge();
    gateLocked_ = false;
  }

  std::vector<Key> keys_;
  std::vector<int> challengeValues_;
  std::vector<int> entryValues_;
  bool gateLocked_ = false;
  eng::Text challengeText_;
  eng::Text entryText_;
};

app::ScenePictures pictures() {
  app::ScenePictures p{{"background.jpg", "homebtn.png", "panel_pass.png"}, {}};
  for (int id : kKeyOrder)
    for (bool lit : {false, true}) p.assets.push_back(keyPicture(id, lit));
  return p;
}

const bool registered = app::registerScene("passcode", [] { return std::make_unique<Passcode>(); }, pictures());

}  // namespace
