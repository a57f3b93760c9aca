// The parents' page, reached through the number gate: one long page of pictures on a scroll view
// (an information block, a chart, a block with the rate and share buttons, five video tabs, a
// block with the maker's logo and the buttons of the articles reader and the credits, a website
// band and a footer), under a home key and a second share button that stay fixed at the top.
//
// A video tab covers the screen with a black backdrop that swallows every tap and touch, opens its
// video page in the web pop-up and puts a close picture above the backdrop; the close tap takes
// all three away and the page is as it was. Rate stops all sound and opens the store page the app
// was built for. Share goes by the platform name: the general share pop-up on Android, the
// activity sheet elsewhere, anchored at the in-page share button (kept on the visible screen), or
// an alert when the device offers neither. The overlay buttons show the articles reader and the
// credits over the page at once; the website band opens the website.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "scenes/pages.h"
#include "scenes/parent/area.h"

namespace {

using pages::asset;
using parentarea::OutsideLinks;

struct PageLayout {
  app::ScalePair textScale;  // "parent_text.png"
  float firstTabOffset;      // first tab x = centerX + this
  float overlayOffset;       // x of the articles and credits buttons = centerX + this
  float lineGap;             // the maker's logo's right edge to the line
};

const app::ByClass<PageLayout>& pageLayouts() {
  static const app::ByClass<PageLayout> t = {{
      {{0.7f, 0.7f}, -310, 300, 100},   // ipad
      {{0.7f, 0.7f}, -310, 300, 100},   // iphoneTall
      {{0.65f, 0.7f}, -280, 280, 100},  // otherUpTo800
      {{0.55f, 0.7f}, -225, 190, 80},   // otherUpTo860
      {{0.64f, 0.7f}, -280, 280, 100},  // otherUpTo960
      {{0.6f, 0.7f}, -255, 240, 100},   // otherOver960
      {{0.7f, 0.7f}, -310, 300, 100},   // iphoneOther
  }};
  return t;
}

// The tabs in page order, each with its video page: row 1 reads 1, 2, 5 and row 2 reads 3, 4.
// A tab's centre lies the width of the tab it follows plus 20 to the right of that tab's centre;
// a row's first tab follows none and stands at the first tab x.
struct TabPlace {
  int tab;
  int row;
  int follows;  // 0: none
};
constexpr std::array<TabPlace, 5> kTabs = {{{1, 1, 0}, {2, 1, 1}, {5, 1, 2}, {3, 2, 0}, {4, 2, 1}}};
std::string tabPicture(int tab) { return "parent_tab" + std::to_string(tab) + ".png"; }

const std::string kShareMessage = "Check out my post";
const std::string kSharePicture = "iTunesArtwork.png";
constexpr float kTopPadding = 50;
constexpr float kBottomPadding = 100;
constexpr float kBandHeight = 150;

// Vertical anchors of the page's items.
enum class V { top, middle, bottom };

void place(eng::Node n, float x, float y, V v, float anchorX = 0.5f) {
  n.setAnchor(anchorX, v == V::top ? 0.f : v == V::middle ? 0.5f : 1.f);
  n.setPosition(x, y);
}

eng::Rect box(eng::Node n) { return n.localBounds(); }
float middle(const eng::Rect& r) { return r.y + r.height / 2; }

// The box moved as little as needed to lie on the visible screen.
eng::Rect onScreen(eng::Rect r) {
  const float left = app::centerX - app::BW / 2, top = app::centerY - app::BH / 2;
  r.width = std::min(r.width, app::BW);
  r.height = std::min(r.height, app::BH);
  r.x = std::clamp(r.x, left, left + app::BW - r.width);
  r.y = std::clamp(r.y, top, top + app::BH - r.height);
  return r;
}

class Parent : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    eng::engine().audio().load(app::Data::sfxSounds + "click.mp3");
    app::centredPicture(contentGroup, asset("background.jpg"), app::BW, app::BH);

    eng::ScrollArea area;
    area.width = app::W;
    area.height = app::H;
    area.padTop = kTopPadding;
    area.padBottom = kBottomPadding;
    const eng::ScrollView page = eng::engine().scrollView(contentGroup, area);
    addExtra(page);

    eng::Picture home = app::homeButton(contentGroup);
    home.onTap(app::leavingTap(*this, "menu"));
    eng::Picture fixedShare = app::scaledPicture(contentGroup, "parent_share.png");
    place(fixedShare, app::W - 20, 50, V::middle, 1);
    fixedShare.onTap(consumed([this] { share(); }));

    buildPage(page.page());
  }

 private:
  template <class Fn>
  static eng::TapListener consumed(Fn fn) {
    return [fn](eng::Node, const eng::TapEvent&) {
      fn();
      return true;
    };
  }

  static eng::Picture stretched(eng::Group parent, const std::string& file, float height, float top) {
    eng::Picture p = eng::engine().display().picture(parent, asset(file), app::W, height);
    place(p, app::centerX, top, V::top);
    return p;
  }

  void buildPage(eng::Group page) {
    const PageLayout& layout = app::byClass(pageLayouts());
    const float cx = app::centerX;

    const eng::Rect bg = box(stretched(page, "parent_bg.png", 416, 0));
    eng::Picture logo = app::scaledPicture(page, "parent_logo.png");
    place(logo, cx, 50, V::top);
    eng::Picture text = app::scaledPicture(page, "parent_text.png");
    text.setScale(layout.textScale.x, layout.textScale.y);
    place(text, cx, box(logo).bottom() + 20, V::top);
    eng::Picture chart = app::scaledPicture(page, "parent_chart.png");
    place(chart, cx, bg.bottom() + 50, V::top);

    const eng::Rect bg2 = box(stretched(page, "parent_bg2.png", 513, box(chart).bottom() + 50));
    place(app::scaledPicture(page, "parent_world_text.png"), cx, bg2.y + 40, V::top);
    eng::Picture rate = app::scaledPicture(page, "parent_ratebtn.png");
    place(rate, cx - 180, middle(bg2), V::top);
    rate.onTap(consumed([] { rateApp(); }));
    shareButton_ = app::scaledPicture(page, "parent_sharebtn.png");
    place(shareButton_, cx + 180, middle(bg2) - 20, V::top);
    shareButton_.onTap(consumed([this] { share(); }));

    // Row 2 lies under row 1 by tab 1's height plus 10.
    const float rowOneTop = bg2.bottom() + 50;
    std::array<eng::Rect, 6> tabBox{};  // by tab number, as placed
    for (const TabPlace& p : kTabs) {
      eng::Picture t = app::loadRetinaGraphicJpg(asset(tabPicture(p.tab)));
      app::scalingObject(t);
      page.insert(t);
      const eng::Rect& before = tabBox[std::size_t(p.follows)];
      const float x = p.follows == 0 ? cx + layout.firstTabOffset : before.x + before.width / 2 + before.width + 20;
      place(t, x, p.row == 1 ? rowOneTop : rowOneTop + tabBox[1].height + 10, V::top);
      tabBox[std::size_t(p.tab)] = box(t);
      t.onTap(consumed([this, tab = p.tab] { openVideo(tab); }));
    }
    const eng::Rect& tab4 = tabBox[4];

    const eng::Rect bg3 = box(stretched(page, "parent_bg3.png", 381, tab4.bottom() + 50));
    eng::Picture maker = app::scaledPicture(page, "parent_ludmor.png");
    place(maker, cx - 180, middle(bg3), V::middle);
    place(app::scaledPicture(page, "parent_line.png"), maker.x() + box(maker).width / 2 + layout.lineGap,
          middle(bg3), V::middle, 0);
    const float overlayX = cx + layout.overlayOffset;
    eng::Picture credits = app::scaledPicture(page, "parent_creditbtn.png");
    credits.setName("cradits");
    place(credits, overlayX, middle(bg3) + 20, V::top);
    eng::Picture articles = app::scaledPicture(page, "parent_articlebtn.png");
    articles.setName("articles");
    place(articles, overlayX, middle(bg3) - 20, V::bottom);
    for (eng::Picture b : {credits, articles}) {
      mayShowAtOnce(b.name());  // each pop-up opens at its tap
      b.onTap([](eng::Node tapped, const eng::TapEvent&) {
        eng::engine().scenes().showOverlay(app::sceneId(tapped.name()));
        return true;
      });
    }

    eng::Box band = eng::engine().display().rect(page, app::W, kBandHeight);
    band.setFill(eng::Color{1, 1, 1, 1});
    place(band, cx, bg3.bottom() + 5, V::top);
    band.onTap(consumed([] { eng::engine().links().open(OutsideLinks::websiteLink); }));
    eng::TextStyle style;
    style.font = app::Data::font;
    style.size = 34;
    eng::Text label = eng::engine().display().text(page, OutsideLinks::websiteLabel, style);
    label.setColor(eng::Color{0, 0, 0, 1});
    place(label, cx, box(band).y + 0.3f * kBandHeight, V::middle);
    place(app::scaledPicture(page, "parent_copyright.png"), cx, label.y() + box(label).height + 5, V::top);
  }

  static void rateApp() {
    eng::Engine& e = eng::engine();
    e.audio().stopAll();
    e.links().open(e.device().targetStore == "google" ? OutsideLinks::androidStorePage : OutsideLinks::appleReviewPage);
  }

  void share() {
    eng::Engine& e = eng::engine();
    eng::Share& share = e.share();
    if (e.device().platformName == "Android") {
      if (share.canShowService()) {
        share.showService(eng::ShareRequest{kShareMessage, kSharePicture, OutsideLinks::androidStorePage});
        return;
      }
    } else if (share.canShowSheet()) {
      share.showSheet({kSharePicture, kShareMessage, OutsideLinks::appleStorePage},
                      onScreen(shareButton_.contentBounds()));
      return;
    }
    e.dialogs().alert("Error!", "Device does not support.", {"OK"});
  }

  // cleanUp also closes a video pop-up that is still open (a tab tapped while the home click
  // played), so that it never stays over the next scene.
  void cancelLists() override {
    SceneBase::cancelLists();
    if (videoOpen_) closeVideo();
  }

  // The video pop-up: a backdrop over everything on the screen, the web pop-up and its close picture.
  void openVideo(int tab) {
    eng::Display& display = eng::engine().display();
    eng::Box backdrop = display.rect(eng::Group(), app::BW, app::BH);
    backdrop.setFill(eng::Color{0, 0, 0, 1});
    backdrop.setPosition(app::centerX, app::centerY);
    app::inputBlocker(backdrop);
    addExtra(backdrop);
    videoOpen_ = true;
    eng::engine().links().openWebPopup(eng::Rect{70, 70, app::W - 140, app::H - 140},
                                       OutsideLinks::videoPages[tab - 1]);
    eng::Picture close = display.picture(eng::Group(), asset("parent_close.png"), 70, 58);
    close.setPosition(app::W - 30, 30);
    addExtra(close);
    backdrop_ = backdrop;
    close_ = close;
    close.onTap([this](eng::Node, const eng::TapEvent&) {
      closeVideo();
      return true;
    });
  }

  void closeVideo() {
    backdrop_.remove();
    close_.remove();
    videoOpen_ = false;
    eng::engine().links().closeWebPopup();
  }

  eng::Picture shareButton_;
  bool videoOpen_ = false;
  eng::Box backdrop_;
  eng::Picture close_;
};

// The page as built, top to bottom, with the fixed buttons; the video pop-up's close picture comes
// with its pop-up.
app::ScenePictures pictures() {
  app::ScenePictures p{{"background.jpg", "homebtn.png", "parent_share.png", "parent_bg.png", "parent_logo.png",
                        "parent_text.png", "parent_chart.png", "parent_bg2.png", "parent_world_text.png",
                        "parent_ratebtn.png", "parent_sharebtn.png", "parent_bg3.png", "parent_ludmor.png",
                        "parent_line.png", "parent_creditbtn.png", "parent_articlebtn.png", "parent_copyright.png"},
                       {}};
  for (const TabPlace& t : kTabs) p.assets.push_back(tabPicture(t.tab));
  return p;
}

const bool registered = app::registerScene("parent", [] { return std::make_unique<Parent>(); }, pictures());

}  // namespace
