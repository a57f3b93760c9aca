// The articles reader and the credits over the parents' page: opened at once by the page's buttons,
// covering it, closed by the corner back button's click back to the page as it was; the articles
// laid out from "articlesinfo.json" with wrapped headings and paragraphs, and files of the wrong
// shape read without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fonts.h"
#include "parent_world.h"

using parenttest::asset;
using parenttest::sfx;

namespace {

const eng::Point kCorner{50, 50};

class Overlays {
 public:
  explicit Overlays(const apptest::Device& d = apptest::devices()[0]) : w(d), e(w.e) {}

  // Writes the documents copy of the articles file (none when `text` is null) and opens the page.
  void open(const char* text) {
    if (text) std::ofstream(w.documents() + "/articlesinfo.json") << text;
    w.go("parent");
    e.advance(10);
  }
  void openOverlay(const std::string& name) {
    w.tapItem(name == "articles" ? "parent_articlebtn.png" : "parent_creditbtn.png");
  }
  std::vector<std::string> articleTexts() {
    std::vector<std::string> out;
    for (const eng::Text& t : w.texts("articles")) out.push_back(t.text());
    return out;
  }

  parenttest::ParentWorld w;
  eng::Engine& e;
};

const char* const kOverlays[] = {"articles", "cradits"};

}  // namespace

// Each overlay opens at once over the page without hiding it, swallows every tap meant for the
// page, and two quick back taps give one click and one close, after which the page takes taps
// again, unchanged and not rebuilt.
TEST(ParentOverlays, OpenOverThePageAndCloseBackToItOnce) {
  for (const char* name : kOverlays) {
    SCOPED_TRACE(name);
    Overlays o;
    o.open("[]");
    const eng::Ms opened = o.e.now();
    o.openOverlay(name);
    const float scrolled = o.w.scrollViewOf("parent").scrollY();
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(o.w.overlay(), name);
    EXPECT_EQ(o.w.at("scene show " + std::string(name)), opened);
    EXPECT_EQ(o.w.count("sound"), 0u);  // no sound on opening
    EXPECT_EQ(o.w.count("scene hide parent"), 0u);

    // The page's fixed share button, the place of the articles button and the rest of the screen
    // lie under the overlay's blockers.
    o.w.tap(o.w.picture(asset("parent_share.png")));
    o.w.tapAcrossScreen(60, 115);
    EXPECT_EQ(o.w.count("alert "), 0u);
    EXPECT_EQ(o.w.count("share"), 0u);
    EXPECT_EQ(o.w.count("scene show"), 2u);

    const eng::Ms back = o.w.doubleTapCorner();
    o.e.advance(o.w.click() * 2);
    EXPECT_EQ(o.w.count("sound play " + sfx("click.mp3")), 1u);
    EXPECT_EQ(o.w.at("scene hide " + std::string(name)), back + o.w.click());
    EXPECT_EQ(o.w.count("scene hide " + std::string(name)), 1u);
    EXPECT_EQ(o.w.overlay(), "");
    EXPECT_FALSE(o.e.scenes().loaded(app::sceneId(name)));
    EXPECT_EQ(o.w.current(), "parent");
    EXPECT_EQ(o.w.count("scene show parent"), 1u);
    EXPECT_EQ(o.w.scrollViewOf("parent").scrollY(), scrolled);

    // The page takes taps again: its home key leaves.
    o.w.tap(kCorner);
    o.e.advance(o.w.click());
    EXPECT_EQ(o.w.current(), "menu");
  }
}

// An overlay opened while the page's home click plays: the switch to the menu also closes it.
TEST(ParentOverlays, TheSwitchToTheMenuClosesAnOverlayOpenedDuringTheHomeClick) {
  for (const char* name : kOverlays) {
    SCOPED_TRACE(name);
    Overlays o;
    o.open("[]");
    o.w.tap(kCorner);
    o.e.advance(o.w.click() / 2);
    o.openOverlay(name);
    EXPECT_EQ(o.w.overlay(), name);
    o.e.advance(o.w.click() * 2);
    EXPECT_EQ(o.w.current(), "menu");
    EXPECT_EQ(o.w.overlay(), "");
    EXPECT_FALSE(o.e.scenes().loaded(app::sceneId(name)));
    EXPECT_FALSE(o.e.scenes().loaded(app::sceneId("parent")));
    EXPECT_EQ(o.w.count("scene show menu"), 1u);
    EXPECT_EQ(o.w.picture(asset("articleback.png")).alive(), false);
  }
}

// The articles file as read: what is not a list gives the empty page; an entry that is not an
// object is skipped; a heading that is not text shows empty; paragraphs that are not a list are
// left out, and of a list only its texts are shown.
TEST(ParentOverlays, ArticlesFilesOfTheWrongShapeGiveTheEmptyPageOrSkippedEntries) {
  struct Case {
    const char* name;
    const char* file;  // null: no documents copy at all
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"missing", nullptr, {}},
      {"empty file", "", {}},
      {"not JSON", "[{\"h\": \"cut off", {}},
      {"empty list", "[]", {}},
      {"an object", "{\"h\": \"A\", \"p\": [\"a\"]}", {}},
      {"a text", "\"A\"", {}},
      {"entries not objects", "[1, \"A\", null, [\"a\"], {\"h\": \"B\", \"p\": [\"b\"]}]", {"B", "b"}},
      {"heading not text", "[{\"h\": 5, \"p\": [\"a\"]}, {\"h\": [\"x\"]}]", {"", "a", ""}},
      {"no heading", "[{\"p\": [\"a\", \"b\"]}]", {"", "a", "b"}},
      {"no paragraphs", "[{\"h\": \"A\"}, {\"h\": \"B\", \"p\": []}]", {"A", "B"}},
      {"paragraphs not a list", "[{\"h\": \"A\", \"p\": \"a\"}, {\"h\": \"B\", \"p\": {\"x\": \"b\"}}]", {"A", "B"}},
      {"paragraphs not texts", "[{\"h\": \"A\", \"p\": [\"a\", 2, null, {\"t\": \"x\"}, [\"y\"], \"b\"]}]", {"A", "a", "b"}},
      {"other keys", "[{\"h\": \"A\", \"p\": [\"a\"], \"x\": 1}]", {"A", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Overlays o;
    o.open(c.file);
    o.openOverlay("articles");
    EXPECT_EQ(o.w.overlay(), "articles");
    EXPECT_EQ(o.articleTexts(), c.texts);
    EXPECT_TRUE(o.w.picture(asset("articleback.png")).alive());
    EXPECT_EQ(o.w.count("error"), 0u);
  }
}

// Headings and paragraphs: styles, wrapping within 0.9 W, and the gaps between them; a long text
// pushes what follows down by its full height; the file is read afresh at every opening.
TEST(ParentOverlays, ArticlesWrapAndStackWithTheirGaps) {
  const std::string longText =
      "A heading long enough to wrap over more than one line of the reader, however wide the screen is, "
      "because it goes on and on about keeping children safe and talking with them early and often.";
  const std::string file = "[{\"h\": \"First\"}, {\"h\": \"" + longText + "\", \"p\": [\"" + longText +
                           "\", \"Short.\"]}, {\"h\": \"Last\", \"p\": [\"End.\", \"" + longText + "\", \"" + longText +
                           "\", \"" + longText + "\"]}]";
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    Overlays o(apptest::devices()[app::classIndex(cls)]);
    o.open(file.c_str());
    o.openOverlay("articles");
    const std::vector<eng::Text> t = o.w.texts("articles");
    ASSERT_EQ(t.size(), 9u);
    const float gap = 0.01f;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const eng::TextStyle& st = t[i].impl()->style;
      const bool heading = i == 0 || i == 1 || i == 4;
      EXPECT_EQ(st.font, heading ? app::Data::articleFontHadder : app::Data::articleFont) << i;
      EXPECT_FLOAT_EQ(st.size, heading ? 27.6f : 23.f) << i;
      EXPECT_FLOAT_EQ(st.wrapWidth, 0.9f * app::W) << i;
      EXPECT_EQ(st.align, eng::TextAlign::Left) << i;
      const eng::Color col = t[i].impl()->color;
      EXPECT_NEAR(col.r, 74 / 255.f, 1e-4f);
      EXPECT_NEAR(col.g, 74 / 255.f, 1e-4f);
      EXPECT_NEAR(col.b, 74 / 255.f, 1e-4f);
      EXPECT_NEAR(t[i].contentBounds().x, 50, gap) << i;
    }
    auto b = [&](std::size_t i) { return t[i].contentBounds(); };
    EXPECT_GT(b(1).height, 1.5f * b(0).height);  // the long heading wraps
    EXPECT_GT(b(2).height, 1.5f * b(3).height);  // and so does the long paragraph
    const float backBottom = o.w.picture(asset("articleback.png")).contentBounds().bottom();
    EXPECT_NEAR(b(0).y, backBottom + 5, gap);           // the first text below the back button
    EXPECT_NEAR(b(1).y, b(0).bottom() + 50, gap);       // a heading alone, then the next article
    EXPECT_NEAR(b(2).y, b(1).bottom() + 5, gap);        // heading to first paragraph
    EXPECT_NEAR(b(3).y, b(2).bottom() + 15, gap);       // paragraph to paragraph
    EXPECT_NEAR(b(4).y, b(3).bottom() + 50, gap);       // article to article
    EXPECT_NEAR(b(5).y, b(4).bottom() + 5, gap);

    // Dragged to the end, 150 of free space follow the last paragraph (the view is H high from
    // the back button's bottom); the back button stays where it is.
    eng::ScrollView view = o.w.scrollViewOf("articles");
    ASSERT_GT(view.scrollRange(), 0);
    for (int i = 0; i < 6; ++i) o.w.drag(app::centerX, app::H - 50, 150);
    EXPECT_FLOAT_EQ(view.scrollY(), view.scrollRange());
    EXPECT_NEAR(b(8).bottom(), backBottom + app::H - 150, gap);
    EXPECT_NEAR(o.w.picture(asset("articleback.png")).contentBounds().bottom(), backBottom, gap);
    EXPECT_EQ(o.w.count("sound"), 0u);

    // Closed, changed on disk and opened again: the new content shows.
    o.w.tap(kCorner);
    o.e.advance(o.w.click());
    std::ofstream(o.w.documents() + "/articlesinfo.json") << "[{\"h\": \"New\"}]";
    o.openOverlay("articles");
    EXPECT_EQ(o.articleTexts(), std::vector<std::string>{"New"});
  }
}

// A documents file of huge paragraphs opens the reader without a crash, at every opening: a 2 MB
// paragraph and one of 100,000 line breaks show their first 10,000 lines, each cut said by one
// console line an opening; a 200 KB paragraph shows whole; the texts stack with their gaps, the
// page scrolls to its end, and the headless screenshot draws it.
TEST(ParentOverlays, ArticlesWithHugeParagraphsOpenEveryTimeAndSayWhatIsCut) {
  std::string words;
  for (int i = 0; words.size() < 200 * 1024; ++i) words += "talk " + std::to_string(i) + " early and often, ";
  std::string huge;
  while (huge.size() < 2 * 1024 * 1024) huge += words;
  std::string breaks;
  for (int i = 0; i < 100000; ++i) breaks += "\\n";
  const std::string file = "[{\"h\": \"Long\", \"p\": [\"" + words + "\", \"" + huge + "\", \"" + breaks +
                           "\", \"After.\"]}, {\"h\": \"Next\", \"p\": [\"End.\"]}]";
  Overlays o;
  o.open(file.c_str());
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    o.openOverlay("articles");
    ASSERT_EQ(o.w.overlay(), "articles");
    const std::vector<eng::Text> t = o.w.texts("articles");
    ASSERT_EQ(t.size(), 7u);
    const std::size_t sizes[] = {4, words.size(), huge.size(), 100000, 6, 4, 4};
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].text().size(), sizes[i]) << i;
    auto lines = [&](std::size_t i) { return t[i].impl()->layout.lines.size(); };
    EXPECT_GT(lines(1), 1000u);
    EXPECT_LT(lines(1), eng::Fonts::kMaxLines);
    EXPECT_EQ(lines(2), eng::Fonts::kMaxLines);
    EXPECT_EQ(lines(3), eng::Fonts::kMaxLines);
    std::vector<std::string> cuts;
    for (const std::string& line : test::traceOf(o.e, "console"))
      if (line.find(" is too long to show whole: it shows 10000 lines") != std::string::npos) cuts.push_back(line);
    EXPECT_EQ(cuts.size(), 2u * std::size_t(opening));
    EXPECT_EQ(o.w.count("error"), 0u);

    auto b = [&](std::size_t i) { return t[i].contentBounds(); };
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(b(i + 1).y, b(i).bottom() + 15, 0.01f) << i;
    EXPECT_NEAR(b(5).y, b(4).bottom() + 50, 0.01f);
    EXPECT_GT(b(3).height, 10000 * 0.9f * t[3].impl()->layout.lineSkip);
    eng::ScrollView view = o.w.scrollViewOf("articles");
    view.scrollTo(view.scrollRange());
    const float backBottom = o.w.picture(asset("articleback.png")).contentBounds().bottom();
    EXPECT_NEAR(b(6).bottom(), backBottom + app::H - 150, 0.5f);
    EXPECT_TRUE(o.e.screenshot(o.w.documents() + "/articles.png"));

    o.w.tap(kCorner);
    o.e.advance(o.w.click());
    EXPECT_EQ(o.w.overlay(), "");
  }
}

// The credits picture centred at its own scale by class, over a background that swallows every
// tap and touch.
TEST(ParentOverlays, CreditsPictureCentredAtItsClassScale) {
  struct Case {
    app::DeviceClass cls;
    float x, y;
  };
  const Case cases[] = {{app::DeviceClass::ipad, 0.5f, 0.5f},
                        {app::DeviceClass::otherUpTo860, 0.3f, 0.45f},
                        {app::DeviceClass::otherOver960, 0.4f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(app::deviceClassName(c.cls));
    Overlays o(apptest::devices()[app::classIndex(c.cls)]);
    o.open("[]");
    o.openOverlay("cradits");
    eng::Picture credits = o.w.picture(asset("creditbg.png"));
    ASSERT_TRUE(credits.alive());
    EXPECT_FLOAT_EQ(credits.xScale(), c.x);
    EXPECT_FLOAT_EQ(credits.yScale(), c.y);
    const eng::Rect r = credits.contentBounds();
    EXPECT_NEAR(r.x + r.width / 2, app::centerX, 0.01f);
    EXPECT_NEAR(r.y + r.height / 2, app::centerY, 0.01f);
    EXPECT_FALSE(credits.hasTap());
    eng::Node background;
    for (const eng::Node& n : o.w.objectsOf("cradits"))
      if (!background && n.kind() == eng::NodeKind::Picture && eng::Picture(n.shared()).path() == asset("background.jpg"))
        background = n;
    ASSERT_TRUE(background.alive());
    EXPECT_TRUE(background.hasTap());
    EXPECT_TRUE(background.hasTouch());
  }
}
