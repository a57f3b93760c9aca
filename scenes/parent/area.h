// What the scenes of the parents' area share: the outside links and the rules of the two overlays
// shown over the parents' page.
#pragma once

#include <string>

#include "app/scene.h"
#include "engine/engine.h"

namespace parentarea {

// The outside links, fixed here and never built from input. The store pages and the website are
// placeholders until the app has its own.
struct OutsideLinks {
  static inline const std::string androidStorePage =
      "https://play.google.com/store/apps/details?id=org.example.picturebook";
  static inline const std::string appleStorePage = "https://apps.apple.com/app/id0000000000";
  static inline const std::string appleReviewPage =
      "https://apps.apple.com/app/id0000000000?action=write-review";
  static inline const std::string websiteLink = "https://www.example.org/";
  static inline const std::string websiteLabel = "www.example.org";
  static inline const std::string videoPages[5] = {
      "https://www.example.org/videos/1.html", "https://www.example.org/videos/2.html",
      "https://www.example.org/videos/3.html", "https://www.example.org/videos/4.html",
      "https://www.example.org/videos/5.html"};
};

// An overlay over the parents' page: built afresh at every opening, released by overlayRelease,
// its first items full-screen blockers, its corner back button a clickThenGo that hides it.
class Overlay : public app::SceneBase {
 public:
  Overlay() : SceneBase(app::SceneRelease::overlayRelease) {}

 protected:
  // Loads "click.mp3" (the busyFlag is clear at show).
  static void loadClick();
  // The corner back button, into the content group, taking its tap.
  eng::Picture backButton();
};

}  // namespace parentarea
