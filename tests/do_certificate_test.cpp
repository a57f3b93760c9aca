// The quiz's certificate in virtual time: the camera button's three answers, the photo framed with
// the crop frame, the mirrored cut-out, the save of "certificate.png" and the home button.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "do_world.h"

using apptest::centreOf;
using dotest::asset;
using dotest::DoWorld;
using dotest::sfx;

namespace {

namespace fs = std::filesystem;

constexpr eng::Ms kFirstInPlace = 2000 + 1000 + 100 + 500;
const std::string kOops = "alert Oops! | This device Does not Support Camera | OK";

// Answers the quiz right through and waits for the certificate. Returns when it was shown.
eng::Ms toCertificate(DoWorld& w) {
  const eng::Ms from = w.e.now();
  w.go("quizIntro");
  w.e.advanceTo(from + kFirstInPlace);
  dotest::answerAllRight(w);
  EXPECT_TRUE(w.picture(asset("do_quiz_certificate.png")).alive());
  return w.e.now();
}

struct Certificate {
  DoWorld& w;
  eng::Node camera() { return w.picture(asset("do_quiz_camera.png")); }
  eng::Point cameraCentre() { return centreOf(camera().contentBounds()); }
  eng::Node frame() { return w.picture(asset("do_quiz_camera_border.png")); }
  eng::Node backdrop() {
    for (const eng::Node& n : w.objects())
      if (n.kind() == eng::NodeKind::Box) return n;
    return eng::Node();
  }
  // Pictures made in memory: the camera photo (mirrored: false) or the cut-out (true).
  eng::Node memoryPicture(bool mirrored) {
    for (const eng::Node& n : w.objects())
      if (dotest::isPicture(n, "") && (n.xScale() < 0) == mirrored) return n;
    return eng::Node();
  }
  eng::Point saveCentre() { return centreOf(w.picture(asset("do_drag_savebtn.png")).contentBounds()); }
  // The rectangles the scene captured, in order.
  std::vector<eng::Rect> captures() {
    std::vector<eng::Rect> out;
    for (const auto& l : w.e.trace().lines()) {
      eng::Rect r;
      if (std::sscanf(l.text.c_str(), "capture %f %f %f %f", &r.x, &r.y, &r.width, &r.height) == 4) out.push_back(r);
    }
    return out;
  }
  // Takes a photo and drags the crop frame by (dx, dy) before lifting it.
  void frameAndCut(float dx, float dy) {
    w.tap(cameraCentre());
    w.e.advance(1);
    ASSERT_TRUE(frame().alive());
    const eng::Point from = centreOf(frame().contentBounds());
    w.drag(from, {from.x + dx, from.y + dy});
  }
};

void expectRect(const eng::Rect& r, const eng::Rect& want) {
  EXPECT_NEAR(r.x, want.x, 0.01);
  EXPECT_NEAR(r.y, want.y, 0.01);
  EXPECT_NEAR(r.width, want.width, 0.01);
  EXPECT_NEAR(r.height, want.height, 0.01);
}

eng::Rect shrunk(const eng::Rect& r) { return {r.x + 30, r.y + 30, r.width - 60, r.height - 60}; }

}  // namespace

// The granted camera: the photo over a black backdrop with the crop frame, the frame dragged, its
// inside cut out and set mirrored under the photo frame; the save writes "certificate.png" without
// the buttons, adds a library copy and shows the menu at once. On two device classes.
TEST(Certificate, PhotoFramedCutOutAndSaved) {
  for (const apptest::Device& device : {apptest::devices()[0], apptest::devices()[2]}) {
    SCOPED_TRACE(app::deviceClassName(device.cls));
    DoWorld w(device);
    Certificate c{w};
    toCertificate(w);
    EXPECT_FALSE(c.frame().alive());

    w.tap(c.cameraCentre());
    EXPECT_EQ(w.count("camera capture"), 1u);
    w.e.advance(1);
    ASSERT_TRUE(c.backdrop().alive());
    const eng::Node photo = c.memoryPicture(false);
    ASSERT_TRUE(photo.alive());
    EXPECT_NEAR(photo.x(), app::centerX, 0.01);
    EXPECT_FLOAT_EQ(photo.xScale(), app::scalingObjectTable()[app::classIndex(device.cls)].x);
    // The frame on top of the photo, centred; home stays above all and works.
    const eng::Rect unmoved = c.frame().contentBounds();
    EXPECT_NEAR(centreOf(unmoved).x, app::centerX, 0.01);
    EXPECT_LT(w.indexOf(photo), w.indexOf(c.frame()));
    EXPECT_LT(w.indexOf(c.frame()), w.indexOf(w.picture(asset("homebtn.png"))));
    // Taps on the backdrop reach nothing beneath: the camera button is covered.
    w.tap(c.cameraCentre());
    EXPECT_EQ(w.count("camera capture"), 1u);

    const eng::Point from = centreOf(unmoved);
    w.drag(from, {from.x + 40, from.y - 25});
    const std::vector<eng::Rect> cuts = c.captures();
    ASSERT_EQ(cuts.size(), 1u);
    expectRect(cuts[0], shrunk({unmoved.x + 40, unmoved.y - 25, unmoved.width, unmoved.height}));
    EXPECT_EQ(w.count("photo-library"), 0u) << "the cut-out goes to no library";
    EXPECT_FALSE(c.frame().alive());
    EXPECT_FALSE(c.backdrop().alive());
    EXPECT_FALSE(c.memoryPicture(false).alive());
    const eng::Node cutOut = c.memoryPicture(true);
    ASSERT_TRUE(cutOut.alive());
    EXPECT_NEAR(cutOut.x(), app::centerX - 150, 0.01);
    EXPECT_NEAR(cutOut.y(), app::centerY - 20, 0.01);
    EXPECT_NEAR(cutOut.contentBounds().width, unmoved.width - 60, 0.5);
    EXPECT_NEAR(cutOut.contentBounds().height, unmoved.height - 60, 0.5);
    const eng::Node photoFrame = w.picture(asset("do_quiz_bracket_two.png"));
    EXPECT_LT(w.indexOf(cutOut), w.indexOf(photoFrame));
    EXPECT_LT(w.indexOf(photoFrame), w.indexOf(w.picture(asset("do_quiz_madel.png"))));
    EXPECT_FALSE(dotest::shown(c.camera()));
    EXPECT_FALSE(dotest::shown(w.picture(asset("do_quiz_bracket_white.png"))));
    EXPECT_TRUE(dotest::shown(w.picture(asset("homebtn.png"))));

    // No second photo: where the camera button was, a tap does nothing.
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count("camera capture"), 1u);

    const eng::Point save = c.saveCentre();
    const eng::Point home{50, 50};
    const eng::Point inCut = cutOut.localToContent({5, 5});
    const dotest::Pixels before = dotest::Pixels::ofImage(w.e.capture({0, 0, app::W, app::H}));
    const eng::Ms tapAt = w.e.now();
    w.tap(save);
    w.tap(save);
    w.e.advance(1);
    EXPECT_EQ(w.at("scene show menu"), tapAt);
    EXPECT_EQ(w.count("scene show menu"), 1u);
    EXPECT_EQ(w.countSince("sound play " + sfx("click.mp3"), 0), 0u);
    EXPECT_EQ(w.at("sound stop-all", tapAt), tapAt) << "the certificate music stops";
    EXPECT_EQ(test::traceOf(w.e, "file write"),
              (std::vector<std::string>{std::to_string(tapAt) + " file write certificate.png"}));
    EXPECT_EQ(test::traceOf(w.e, "photo-library"),
              (std::vector<std::string>{std::to_string(tapAt) + " photo-library add photo-0001.png"}));
    dotest::Pixels saved = dotest::Pixels::ofFile(w.documents() + "/certificate.png");
    ASSERT_FALSE(saved.empty());
    EXPECT_NEAR(saved.width / before.density, app::W, 1);
    saved.density = before.density;
    EXPECT_EQ(saved.at(inCut), before.at(inCut)) << "the cut-out is in it";
    for (const eng::Point& p : {save, home}) EXPECT_NE(saved.at(p), before.at(p)) << "no button at " << p.x;
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// The camera button by the camera query's answer; a cancelled capture changes nothing.
TEST(Certificate, CameraAnswers) {
  struct Case {
    const char* name;
    eng::CameraAccess access;
  };
  for (const Case& k : {Case{"denied", eng::CameraAccess::Denied}, Case{"none", eng::CameraAccess::None}}) {
    SCOPED_TRACE(k.name);
    DoWorld w;
    Certificate c{w};
    toCertificate(w);
    w.e.camera().setAccess(k.access);
    for (int tap = 1; tap <= 2; ++tap) {
      w.tap(c.cameraCentre());
      w.e.advance(1);
      EXPECT_EQ(w.count(kOops), std::size_t(tap));
      EXPECT_TRUE(w.e.dialogs().press(1));
    }
    EXPECT_EQ(w.count("camera capture"), 0u);
    EXPECT_EQ(w.count("permission"), 0u);
    EXPECT_TRUE(dotest::shown(c.camera()));
  }
  {
    SCOPED_TRACE("ask");
    DoWorld w;
    Certificate c{w};
    toCertificate(w);
    w.e.camera().setAccess(eng::CameraAccess::Ask);
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count("permission Camera"), 1u);
    EXPECT_EQ(w.count("camera capture") + w.count("alert "), 0u) << "the pop-up only";
    EXPECT_FALSE(c.frame().alive());
    ASSERT_TRUE(w.e.dialogs().press(2));  // refused: the next tap has no camera to use
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count(kOops), 1u);
    ASSERT_TRUE(w.e.dialogs().press(1));
    w.e.camera().setAccess(eng::CameraAccess::Ask);
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count("permission Camera"), 2u) << "each tap asks again";
    ASSERT_TRUE(w.e.dialogs().press(1));  // allowed: the next tap takes a picture
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count("camera picture"), 1u);
    EXPECT_TRUE(c.frame().alive());
  }
  {
    SCOPED_TRACE("cancelled");
    DoWorld w;
    Certificate c{w};
    toCertificate(w);
    std::string why;
    ASSERT_TRUE(w.e.camera().backend().setNextResult("cancel", why)) << why;
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count("camera cancel"), 1u);
    EXPECT_FALSE(c.backdrop().alive());
    EXPECT_FALSE(c.frame().alive());
    EXPECT_TRUE(dotest::shown(c.camera()));
    ASSERT_TRUE(w.e.camera().backend().setNextResult(test::resourcesDir() + "/assets/do_quiz_certificate.png", why))
        << why;
    w.tap(c.cameraCentre());
    w.e.advance(1);
    EXPECT_EQ(w.count("camera picture 1800x1300"), 1u);
    EXPECT_TRUE(c.frame().alive());
  }
}

// The crop rectangle stays on the visible screen: a frame partly off it cuts the part on it, one
// wholly off it cuts what an unmoved frame would; an unmoved frame cuts the middle of the photo.
TEST(Certificate, CropFrameDraggedOffScreen) {
  struct Case {
    const char* name;
    float dx;
    float dy;
  };
  for (const Case& k : {Case{"unmoved", 0, 0}, Case{"partly off to the left", -500, 0},
                        Case{"partly off the bottom", 0, 450}, Case{"wholly off", -3000, -3000}}) {
    SCOPED_TRACE(k.name);
    DoWorld w;
    Certificate c{w};
    toCertificate(w);
    w.tap(c.cameraCentre());
    w.e.advance(1);
    const eng::Rect unmoved = c.frame().contentBounds();
    const eng::Point from = centreOf(unmoved);
    w.drag(from, {from.x + k.dx, from.y + k.dy});
    const std::vector<eng::Rect> cuts = c.captures();
    ASSERT_EQ(cuts.size(), 1u);
    const eng::Rect screen{app::centerX - app::BW / 2, app::centerY - app::BH / 2, app::BW, app::BH};
    eng::Rect want = shrunk({unmoved.x + k.dx, unmoved.y + k.dy, unmoved.width, unmoved.height});
    if (std::string(k.name) == "wholly off") want = shrunk(unmoved);
    const float left = std::max(want.x, screen.x), top = std::max(want.y, screen.y);
    want = {left, top, std::min(want.right(), screen.right()) - left, std::min(want.bottom(), screen.bottom()) - top};
    expectRect(cuts[0], want);
    const eng::Node cutOut = c.memoryPicture(true);
    ASSERT_TRUE(cutOut.alive());
    EXPECT_NEAR(cutOut.contentBounds().width, want.width, 0.5);
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// Home while the photo is framed: one click, then the menu, and nothing written; the next visit
// starts with the empty placeholder and the camera button.
TEST(Certificate, HomeWhileFramingWritesNothing) {
  DoWorld w;
  Certificate c{w};
  toCertificate(w);
  w.tap(c.cameraCentre());
  w.e.advance(1);
  const eng::Ms homeAt = w.e.now();
  w.tap({50, 50});
  EXPECT_EQ(w.countSince("sound play " + sfx("click.mp3"), homeAt), 1u);
  w.e.advance(w.len(sfx("click.mp3")));
  EXPECT_EQ(w.at("scene show menu"), homeAt + w.len(sfx("click.mp3")));
  EXPECT_EQ(w.count("file write"), 0u);
  EXPECT_EQ(w.count("capture"), 0u);
  EXPECT_EQ(w.count("photo-library"), 0u);

  toCertificate(w);
  EXPECT_TRUE(dotest::shown(c.camera()));
  EXPECT_TRUE(dotest::shown(w.picture(asset("do_quiz_bracket_white.png"))));
  EXPECT_FALSE(c.frame().alive());
  EXPECT_FALSE(c.memoryPicture(true).alive());
}

// A second visit's save replaces "certificate.png" and adds a further copy; a failed write keeps
// the old file, says so in one line, and the menu still follows.
TEST(Certificate, SavedAgainAndAFailedWrite) {
  DoWorld w;
  Certificate c{w};
  toCertificate(w);
  c.frameAndCut(0, 0);
  w.tap(c.saveCentre());
  w.e.advance(1);
  toCertificate(w);
  c.frameAndCut(10, 10);
  w.tap(c.saveCentre());
  w.e.advance(1);
  EXPECT_EQ(w.count("file write certificate.png"), 2u);
  EXPECT_EQ(w.count("photo-library add"), 2u);

  const fs::path docs = w.documents();
  { std::ofstream(docs / "certificate.png", std::ios::binary) << "the old certificate"; }
  toCertificate(w);
  c.frameAndCut(0, 0);
  const eng::Ms tapAt = w.e.now();
  {
    dotest::BlockedWrite blocked(w.documents(), "certificate.png");
    w.tap(c.saveCentre());
    w.e.advance(1);
  }
  EXPECT_EQ(test::readFile(w.documents() + "/certificate.png"), "the old certificate");
  EXPECT_TRUE(test::traceOf(w.e, "error").empty());
  const std::vector<std::string> lines = test::traceOf(w.e, "console cannot write");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("certificate.png"), std::string::npos);
  EXPECT_EQ(w.at("scene show menu", tapAt), tapAt);
}
