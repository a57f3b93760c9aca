// The parents' page in virtual time: its items where the layout tables put them, the fixed home
// key and share button, the video pop-up, rate and share by store and platform, the website band,
// and the two overlays opened over the page and closed back to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/png.h"

#include "parent_world.h"
#include "scenes/parent/area.h"

using parenttest::asset;
using parenttest::sfx;
using Links = parentarea::OutsideLinks;

namespace {

const eng::Point kCorner{50, 50};

class Page {
 public:
  // A device of that platform, built for that store, offering its share pop-up or not.
  explicit Page(const apptest::Device& d = apptest::devices()[0], const std::string& platform = "Linux",
                const std::string& store = "none", bool share = true)
      : w(d,
          [&](eng::EngineOptions& o) {
            o.device.platformName = platform;
            o.device.targetStore = store;
            o.services.share = share;
          }),
        e(w.e) {
    w.go("parent");
    e.advance(10);
  }
  eng::Picture item(const std::string& file) { return w.picture(asset(file)); }
  eng::Rect local(const std::string& file) { return item(file).localBounds(); }
  void tapItem(const std::string& file) { w.tapItem(file); }
  void tapBand() { w.revealAndTap("parent", band()); }
  eng::ScrollView view() { return w.scrollViewOf("parent"); }
  eng::Node band() {
    for (const eng::Node& n : w.objectsOf("parent"))
      if (n.kind() == eng::NodeKind::Box && n.hasTap()) return n;
    return eng::Node();
  }
  eng::Text label() { return w.texts("parent").at(0); }
  std::vector<std::string> lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : e.trace().lines())
      if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
    return out;
  }

  parenttest::ParentWorld w;
  eng::Engine& e;
};

float mid(const eng::Rect& r) { return r.y + r.height / 2; }
float midX(const eng::Rect& r) { return r.x + r.width / 2; }

}  // namespace

// Every item of the page where the item table and the class table put it, measured in the page's
// content; the page's first item 50 below the top of the screen; the fixed buttons above the page.
TEST(ParentsPage, ItemsStandWhereTheTablesPutThem) {
  struct Case {
    app::DeviceClass cls;
    float textScaleX, firstTab, overlayX, lineGap;
  };
  const Case cases[] = {
      {app::DeviceClass::ipad, 0.7f, -310, 300, 100},
      {app::DeviceClass::otherUpTo860, 0.55f, -225, 190, 80},
      {app::DeviceClass::otherOver960, 0.6f, -255, 240, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(app::deviceClassName(c.cls));
    Page p(apptest::devices()[app::classIndex(c.cls)]);
    ASSERT_EQ(app::deviceClass(), c.cls);
    const float cx = app::centerX;
    const app::ScalePair scale = app::byClass(app::scalingObjectTable());
    auto near = [](float a, float b, const char* what) { EXPECT_NEAR(a, b, 0.01f) << what; };

    const eng::Rect bg = p.local("parent_bg.png");
    near(bg.y, 0, "bg top");
    near(bg.width, app::W, "bg width");
    near(bg.height, 416, "bg height");
    near(p.item("parent_bg.png").contentBounds().y, 50, "first item on screen");
    const eng::Rect logo = p.local("parent_logo.png");
    near(logo.y, 50, "logo");
    near(p.item("parent_logo.png").xScale(), scale.x, "logo scale");
    const eng::Rect text = p.local("parent_text.png");
    near(text.y, logo.bottom() + 20, "text");
    near(p.item("parent_text.png").xScale(), c.textScaleX, "text scale");
    near(p.item("parent_text.png").yScale(), 0.7f, "text scale y");
    const eng::Rect chart = p.local("parent_chart.png");
    near(chart.y, 466, "chart");
    const eng::Rect bg2 = p.local("parent_bg2.png");
    near(bg2.y, chart.bottom() + 50, "bg2");
    near(bg2.height, 513, "bg2 height");
    near(p.local("parent_world_text.png").y, bg2.y + 40, "world text");
    const eng::Rect rate = p.local("parent_ratebtn.png"), share = p.local("parent_sharebtn.png");
    near(rate.y, bg2.y + 513 / 2.f, "rate");
    near(midX(rate), cx - 180, "rate x");
    near(share.y, bg2.y + 513 / 2.f - 20, "share");
    near(midX(share), cx + 180, "share x");

    const eng::Rect t1 = p.local("parent_tab1.png"), t2 = p.local("parent_tab2.png"), t5 = p.local("parent_tab5.png"),
                    t3 = p.local("parent_tab3.png"), t4 = p.local("parent_tab4.png");
    near(midX(t1), cx + c.firstTab, "tab 1 x");
    near(t1.y, bg2.bottom() + 50, "row 1");
    near(midX(t2), midX(t1) + t1.width + 20, "tab 2 x");
    near(midX(t5), midX(t2) + t2.width + 20, "tab 5 x");
    near(t2.y, t1.y, "tab 2 row");
    near(t5.y, t1.y, "tab 5 row");
    near(t3.y, t1.y + t1.height + 10, "row 2");
    near(t4.y, t3.y, "tab 4 row");
    near(midX(t3), midX(t1), "tab 3 x");
    near(midX(t4), midX(t1) + t1.width + 20, "tab 4 x");

    const eng::Rect bg3 = p.local("parent_bg3.png");
    near(bg3.y, t4.bottom() + 50, "bg3");
    near(bg3.height, 381, "bg3 height");
    const eng::Rect maker = p.local("parent_ludmor.png"), line = p.local("parent_line.png");
    near(midX(maker), cx - 180, "maker x");
    near(mid(maker), mid(bg3), "maker y");
    near(line.x, midX(maker) + maker.width / 2 + c.lineGap, "line x");
    near(mid(line), mid(bg3), "line y");
    const eng::Rect credits = p.local("parent_creditbtn.png"), articles = p.local("parent_articlebtn.png");
    near(midX(credits), cx + c.overlayX, "credits x");
    near(midX(articles), cx + c.overlayX, "articles x");
    near(credits.y, mid(bg3) + 20, "credits top");
    near(articles.bottom(), mid(bg3) - 20, "articles bottom");
    EXPECT_EQ(p.item("parent_creditbtn.png").name(), "cradits");
    EXPECT_EQ(p.item("parent_articlebtn.png").name(), "articles");

    const eng::Rect band = p.band().localBounds();
    near(band.y, bg3.bottom() + 5, "band");
    near(band.width, app::W, "band width");
    near(band.height, 150, "band height");
    eng::Text label = p.label();
    EXPECT_EQ(label.text(), Links::websiteLabel);
    near(label.x(), cx, "label x");
    near(mid(label.localBounds()), band.y + 45, "label y");
    near(p.local("parent_copyright.png").y, mid(label.localBounds()) + label.localBounds().height + 5, "copyright");

    // The fixed buttons: the home key at (50, 50), the share button's right edge at W - 20, both
    // drawn above the page.
    const eng::Rect fixedShare = p.item("parent_share.png").contentBounds();
    near(fixedShare.right(), app::W - 20, "fixed share x");
    near(mid(fixedShare), 50, "fixed share y");
    const std::vector<eng::Node> order = p.w.objectsOf("parent");
    auto indexOf = [&](const eng::Node& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_GT(indexOf(p.item("homebtn.png")), indexOf(p.item("parent_copyright.png")));
    EXPECT_GT(indexOf(p.item("parent_share.png")), indexOf(p.item("parent_copyright.png")));
    near(midX(p.item("homebtn.png").contentBounds()), 50, "home x");
  }
}

// With tabs of unequal sizes: each tab of a row stands the width of the tab it follows plus 20 to
// the right of that one (tab 4 by tab 1's width, not tab 3's), row 2 lies tab 1's height plus 10
// under row 1, and the block after the tabs follows tab 4's bottom.
TEST(ParentsPage, TabsFollowTheSizesOfTheTabsTheyStandBy) {
  struct TabSize {
    int w, h;
  };
  const std::map<int, TabSize> sizes = {{1, {300, 340}}, {2, {420, 300}}, {5, {480, 360}}, {3, {700, 400}}, {4, {560, 280}}};
  std::map<std::string, std::optional<std::string>> changes;
  for (const auto& [tab, size] : sizes) {
    const std::vector<std::uint8_t> png =
        eng::encodePng(size.w, size.h, std::vector<std::uint8_t>(std::size_t(size.w * size.h) * 4, 200));
    changes["assets/parent_tab" + std::to_string(tab) + ".png"] = std::string(png.begin(), png.end());
  }
  test::ResourcesCopy resources(changes);
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    parenttest::ParentWorld w(apptest::devices()[app::classIndex(cls)],
                              [&](eng::EngineOptions& o) { o.resources = resources.path(); });
    w.go("parent");
    w.e.advance(10);
    auto tab = [&](int n) { return w.picture(asset("parent_tab" + std::to_string(n) + ".png")).localBounds(); };
    const eng::Rect t1 = tab(1), t2 = tab(2), t5 = tab(5), t3 = tab(3), t4 = tab(4);
    const float scaleX = app::byClass(app::scalingObjectTable()).x;
    ASSERT_NEAR(t1.width, 300 * scaleX, 0.01f);  // the stand-ins were taken
    ASSERT_NEAR(t3.width, 700 * scaleX, 0.01f);
    EXPECT_NEAR(midX(t2), midX(t1) + t1.width + 20, 0.01f);
    EXPECT_NEAR(midX(t5), midX(t2) + t2.width + 20, 0.01f);
    EXPECT_NEAR(midX(t3), midX(t1), 0.01f);
    EXPECT_NEAR(midX(t4), midX(t1) + t1.width + 20, 0.01f);
    for (const eng::Rect& r : {t2, t5}) EXPECT_NEAR(r.y, t1.y, 0.01f);
    EXPECT_NEAR(t3.y, t1.y + t1.height + 10, 0.01f);
    EXPECT_NEAR(t4.y, t3.y, 0.01f);
    EXPECT_NEAR(w.picture(asset("parent_bg3.png")).localBounds().y, t4.bottom() + 50, 0.01f);
  }
}

// Each tab opens its own video page in the web pop-up over a black backdrop that swallows every
// tap; the close picture takes all of it away and leaves the page as it was.
TEST(ParentsPage, VideoTabsOpenTheirPageOverABackdropThatSwallowsTaps) {
  Page p;
  const std::string area = eng::rectText(eng::Rect{70, 70, app::W - 140, app::H - 140});
  for (int tab = 1; tab <= 5; ++tab) {
    SCOPED_TRACE(tab);
    const std::size_t opens = p.w.count("web-popup open");
    p.tapItem("parent_tab" + std::to_string(tab) + ".png");
    const float scrolled = p.view().scrollY();
    ASSERT_GT(scrolled, 0);
    ASSERT_EQ(p.w.count("web-popup open"), opens + 1);
    EXPECT_EQ(p.lines("web-popup open").back(), "web-popup open " + Links::videoPages[tab - 1] + " " + area);
    eng::Picture close = p.item("parent_close.png");
    ASSERT_TRUE(close.alive());
    const eng::Rect closeBox = close.contentBounds();
    EXPECT_NEAR(midX(closeBox), app::W - 30, 0.01f);
    EXPECT_NEAR(mid(closeBox), 30, 0.01f);
    EXPECT_NEAR(closeBox.width, 70, 0.01f);
    EXPECT_NEAR(closeBox.height, 58, 0.01f);

    // Taps anywhere on the screen but on the close picture (which lies over the fixed share
    // button) do nothing: the home key and the page beneath are out of reach.
    p.w.tap(kCorner);
    p.w.tapAcrossScreen(40, 0, closeBox);
    p.e.advance(500);
    EXPECT_EQ(p.w.count("sound play"), 0u);
    EXPECT_EQ(p.w.count("web-popup open"), opens + 1);
    EXPECT_EQ(p.w.count("url"), 0u);
    EXPECT_EQ(p.w.count("alert "), 0u);
    EXPECT_EQ(p.w.current(), "parent");

    p.w.tap(close);
    EXPECT_EQ(p.w.count("web-popup close"), std::size_t(tab));
    EXPECT_FALSE(p.item("parent_close.png").alive());
    EXPECT_EQ(p.view().scrollY(), scrolled);
  }
  // The page takes taps again.
  p.w.tap(kCorner);
  EXPECT_EQ(p.w.count("sound play " + sfx("click.mp3")), 1u);
}

// Rate goes by the target store, share by the platform name: an Android device built for another
// store shares the Android store page and rates on the Apple review page. Where the platform's
// share pop-up cannot be shown, both share buttons give the alert, which holds the input until
// it is answered.
TEST(ParentsPage, RateByTargetStoreAndShareByPlatformName) {
  struct Case {
    const char* platform;
    const char* store;
    const std::string& rated;
    std::string shared;  // the share line up to the anchor
  };
  const std::string service = "share service Check out my post | iTunesArtwork.png | " + Links::androidStorePage;
  const std::string sheet = "share sheet iTunesArtwork.png | Check out my post | " + Links::appleStorePage + " @ ";
  const Case cases[] = {
      {"Android", "google", Links::androidStorePage, service},
      {"Android", "apple", Links::appleReviewPage, service},
      {"iPhone OS", "apple", Links::appleReviewPage, sheet},
      {"Linux", "google", Links::androidStorePage, sheet},
  };
  for (const Case& c : cases) {
    for (bool available : {true, false}) {
      SCOPED_TRACE(std::string(c.platform) + " / " + c.store + (available ? " / share" : " / no share"));
      Page p(apptest::devices()[0], c.platform, c.store, available);
      p.tapItem("parent_ratebtn.png");
      EXPECT_EQ(p.lines("url"), std::vector<std::string>{"url " + c.rated});
      EXPECT_EQ(p.w.count("sound stop-all"), 1u);

      p.tapItem("parent_share.png");
      if (available) {
        p.tapItem("parent_sharebtn.png");
        const std::vector<std::string> shares = p.lines("share");
        ASSERT_EQ(shares.size(), 2u);
        for (const std::string& s : shares) {
          EXPECT_EQ(s.substr(0, c.shared.size()), c.shared);
          if (c.shared == service) {
            EXPECT_EQ(s, service);  // no anchor
          }
        }
        EXPECT_EQ(p.w.count("alert "), 0u);
      } else {
        EXPECT_EQ(p.lines("alert "), std::vector<std::string>{"alert Error! | Device does not support. | OK"});
        p.w.tap(kCorner);  // the alert holds the input: no click
        EXPECT_EQ(p.w.count("sound play"), 0u);
        ASSERT_TRUE(p.e.dialogs().press(1));
        p.tapItem("parent_sharebtn.png");
        EXPECT_EQ(p.w.count("alert "), 2u);
        ASSERT_TRUE(p.e.dialogs().press(1));
        EXPECT_EQ(p.w.count("share"), 0u);
      }
      EXPECT_EQ(p.w.count("sound play"), 0u);
      EXPECT_EQ(p.w.current(), "parent");
      EXPECT_FALSE(p.w.picture(asset("parent_close.png")).alive());
    }
  }
}

// The activity sheet is anchored at the in-page share button, whichever button was tapped, and the
// anchor is kept on the visible screen when that button lies outside it.
TEST(ParentsPage, ShareSheetAnchorIsTheInPageButtonKeptOnTheScreen) {
  Page p(apptest::devices()[0], "iPhone OS", "apple");
  auto anchor = [&p] {
    const std::string line = p.lines("share sheet").back();
    return line.substr(line.find(" @ ") + 3);
  };
  p.tapItem("parent_share.png");
  const eng::Rect button = p.item("parent_sharebtn.png").contentBounds();
  const float screenBottom = app::centerY + app::BH / 2;
  ASSERT_GT(button.bottom(), screenBottom);  // at the top of the page the button lies below the screen
  EXPECT_EQ(anchor(), eng::rectText({button.x, screenBottom - button.height, button.width, button.height}));

  // Scrolled into sight, the button's own box is the anchor, for both buttons.
  p.view().scrollTo(p.view().scrollY() + (button.y - app::centerY));
  const eng::Rect shown = p.item("parent_sharebtn.png").contentBounds();
  ASSERT_LT(shown.bottom(), screenBottom);
  p.tapItem("parent_share.png");
  EXPECT_EQ(anchor(), eng::rectText(shown));
  p.tapItem("parent_sharebtn.png");
  EXPECT_EQ(anchor(), eng::rectText(p.item("parent_sharebtn.png").contentBounds()));
  EXPECT_EQ(p.w.count("share sheet"), 3u);
}

// Dragged, only the page moves: scrolled to the top its first item lies 50 below the top of the
// screen, scrolled to the end 100 of free space follow the footer; the fixed buttons stay put.
TEST(ParentsPage, DragScrollsThePageBetweenItsEnds) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    Page p(apptest::devices()[app::classIndex(cls)]);
    const eng::Rect home = p.item("homebtn.png").contentBounds();
    const eng::Rect share = p.item("parent_share.png").contentBounds();
    for (int i = 0; i < 12; ++i) p.w.drag(app::centerX, app::H - 50, 100);  // far past the end
    EXPECT_FLOAT_EQ(p.view().scrollY(), p.view().scrollRange());
    EXPECT_GT(p.view().scrollRange(), 0);
    EXPECT_NEAR(p.item("parent_copyright.png").contentBounds().bottom(), app::H - 100, 0.01f);
    EXPECT_EQ(p.item("homebtn.png").contentBounds().y, home.y);
    EXPECT_EQ(p.item("parent_share.png").contentBounds().x, share.x);
    EXPECT_EQ(p.w.count("sound"), 0u);  // a drag is no tap
    EXPECT_EQ(p.w.count("url"), 0u);
    for (int i = 0; i < 12; ++i) p.w.drag(app::centerX, 100, app::H - 50);
    EXPECT_FLOAT_EQ(p.view().scrollY(), 0);
    EXPECT_NEAR(p.item("parent_bg.png").contentBounds().y, 50, 0.01f);
  }
}

// The website band opens the website; no sound is stopped or played.
TEST(ParentsPage, WebsiteBandOpensTheWebsite) {
  Page p;
  p.tapBand();
  EXPECT_EQ(p.lines("url"), std::vector<std::string>{"url " + Links::websiteLink});
  EXPECT_EQ(p.w.count("sound"), 0u);
}

// Home: two quick taps, one click, one switch. Home during its click then rate: rate stops the
// click, and the stopped click still leaves, exactly once.
TEST(ParentsPage, HomeLeavesOnceAlsoWhenRateStopsItsClick) {
  {
    Page p;
    const eng::Ms tap = p.w.doubleTapCorner();
    p.e.advance(p.w.click() * 2);
    EXPECT_EQ(p.w.count("sound play " + sfx("click.mp3")), 1u);
    EXPECT_EQ(p.w.current(), "menu");
    EXPECT_EQ(p.w.at("scene show menu"), tap + p.w.click());
    EXPECT_EQ(p.w.count("scene show menu"), 1u);
    EXPECT_FALSE(p.e.scenes().loaded(app::sceneId("parent")));
  }
  {
    Page p;
    p.w.tap(kCorner);
    p.e.advance(p.w.click() / 2);
    p.tapItem("parent_ratebtn.png");
    p.e.advance(p.w.click() * 4);
    EXPECT_EQ(p.w.count("url"), 1u);
    EXPECT_EQ(p.w.current(), "menu");
    EXPECT_EQ(p.w.count("scene show menu"), 1u);
    EXPECT_EQ(p.w.count("scene hide parent"), 1u);
  }
  {
    // A video opened while the home click plays goes with the page: nothing of it stays over the
    // menu.
    Page p;
    eng::Picture tab = p.item("parent_tab3.png");
    p.view().scrollTo(p.view().scrollY() + (tab.contentBounds().y - app::centerY));
    p.w.tap(kCorner);
    p.w.tap(tab);
    ASSERT_TRUE(p.e.links().webPopupOpen());
    p.e.advance(p.w.click() * 2);
    EXPECT_EQ(p.w.current(), "menu");
    EXPECT_FALSE(p.e.links().webPopupOpen());
    EXPECT_EQ(p.w.count("web-popup close"), 1u);
    EXPECT_FALSE(p.item("parent_close.png").alive());
    for (const eng::Node& n : p.w.everything()) EXPECT_NE(n.kind(), eng::NodeKind::Box) << "the backdrop stayed";
  }
}

// The whole area on one road: the gate passed, the page scrolled, the articles and the credits
// opened over it and closed again, and home back to the menu, each scene shown once per visit.
TEST(ParentsPage, RoadFromTheGateThroughThePageAndItsOverlaysBackToTheMenu) {
  parenttest::ParentWorld w;
  std::filesystem::copy_file(test::resourcesDir() + "/articlesinfo.json", w.documents() + "/articlesinfo.json");
  w.go("passcode");
  w.e.advance(10);
  for (int key : w.gateAnswer()) w.tap(w.picture(asset("bu_" + std::to_string(key) + "_off.png")));
  w.e.advance(250);
  ASSERT_EQ(w.current(), "parent");

  for (const char* overlay : {"articles", "cradits"}) {
    SCOPED_TRACE(overlay);
    w.revealAndTap("parent", w.picture(asset(std::string(overlay) == "articles" ? "parent_articlebtn.png"
                                                                                : "parent_creditbtn.png")));
    ASSERT_EQ(w.overlay(), overlay);
    if (std::string(overlay) == "articles") {
      EXPECT_GT(w.texts("articles").size(), 2u);  // the packaged articles
    }
    w.tap(eng::Point{50, 50});
    w.e.advance(w.click());
    EXPECT_EQ(w.overlay(), "");
  }
  w.scrollViewOf("parent").scrollTo(0);
  w.tap(eng::Point{50, 50});
  w.e.advance(w.click());
  EXPECT_EQ(w.current(), "menu");
  for (const char* scene : {"passcode", "parent", "articles", "cradits", "menu"})
    EXPECT_EQ(w.count("scene show " + std::string(scene)), 1u) << scene;
  EXPECT_EQ(w.count("error"), 0u);
  EXPECT_EQ(w.e.scenes().loadedScenes().size(), 1u);
}
