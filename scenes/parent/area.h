// What the scenes of the parents' area share: the outside links, the platform's pop-ups and links,
// and the rules of the two overlays shown over the parents' page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/scene.h"
#include "engine/engine.h"

namespace parentarea {

// The outside links, fixed here and never built from input.
struct OutsideLinks {
  static inline const std::string androidStorePage =
      "https://play.google.com/store/apps/details?id=org.bodysafety.picturebook";
  static inline const std::string appleStorePage = "https://apps.apple.com/app/id1000000001";
  static inline const std::string appleReviewPage =
      "https://apps.apple.com/app/id1000000001?action=write-review";
  static inline const std::string websiteLink = "https://www.example.org/";
  static inline const std::string websiteLabel = "www.example.org";
  static inline const std::string videoPages[5] = {
      "https://www.example.org/videos/1.html", "https://www.example.org/videos/2.html",
      "https://www.example.org/videos/3.html", "https://www.example.org/videos/4.html",
      "https://www.example.org/videos/5.html"};
};

// The platform's pop-ups and links as the parents' page uses them. Each member can be replaced (a
// test scripts what the device offers); by default links, the web pop-up and shares are traced as
// requests ("url LINK", "web-popup open LINK X Y W H", "web-popup close", "share KIND ..."), no
// share pop-up is available, and an alert is traced ("alert TITLE | MESSAGE | BUTTON").
enum class ShareKind { generalPopup, activitySheet };
struct ShareRequest {
  ShareKind kind = ShareKind::generalPopup;
  std::string message;
  std::string picture;  // a file at the top of the packaged resources
  std::string link;
  eng::Rect anchor;     // activity sheet: the on-screen box its arrow points at (up or down)
};
struct NativeServices {
  std::function<void(const std::string& link)> openUrl;
  std::function<void(const eng::Rect& area, const std::string& link)> openWebPopup;
  std::function<void()> closeWebPopup;
  std::function<bool(ShareKind)> canShare;
  std::function<void(const ShareRequest&)> share;
  std::function<void(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)>
      alert;
};
NativeServices& native();
// Puts the default services back.
void resetNative();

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
