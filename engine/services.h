// Native services: alerts and the permission pop-up, the camera, links and the web pop-up, share.
//
// Each service is a small class the app calls (`engine.dialogs()`, `engine.camera()`,
// `engine.links()`, `engine.share()`), standing on a backend with a desktop driver and a
// headless driver (`makeDesktopCamera` / `makeHeadlessCamera`, ...). The headless drivers answer
// from the runner's options (`--camera`, `--share`) and script commands (`camera ...`,
// `camera-result ...`, `alert-button N`), which this module adds to the runner's table.
//
// Alerts, the permission pop-up, the web pop-up and the camera view are drawn by the engine
// itself, in the display's system layer above every scene (left out of screen captures), in a
// window and headless alike. An alert is modal: a touch in progress when it opens is cancelled, and
// while one is up taps and touches reach only its buttons; timers, sprites and sounds go on. The
// pop-up on top answers the keyboard: Enter presses an alert's first button, Escape its last. A
// listener given to a service is held with its owner's guard: a scene that is gone hears nothing.
//
//   engine.dialogs().alert("Oops!", "No camera", {"OK"}, [](int button) { ... });  // button from 1
//   if (engine.camera().mayUse()) engine.camera().capture([](Image photo) { ... });  // empty: none
//   engine.links().open("https://example.org/");
//   engine.links().openWebPopup({70, 70, 884, 628}, link);  ...  engine.links().closeWebPopup();
//   if (engine.share().canShowSheet()) engine.share().showSheet({...}, anchorRect);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callback.h"
#include "display.h"
#include "image.h"
#include "loop.h"

namespace eng {

struct CommandTable;

// What the camera queries answer: may use it now, must ask first, refused, or no camera.
enum class CameraAccess { Granted, Ask, Denied, None };
std::optional<CameraAccess> cameraAccessNamed(const std::string& name);  // "granted", "ask", ...

// The services' settings at launch: the headless answers (the runner's options), and where the
// desktop looks for cameras.
struct ServiceOptions {
  CameraAccess camera = CameraAccess::Granted;
  bool share = true;
  std::string cameraFolder = "/dev";  // desktop: its video devices video0, video1, ... are the cameras
};

// What the services need of the engine: the clock and dispatch, the display, where to report.
struct ServiceHost {
  EventLoop& loop;
  Display& display;
  std::function<Rect()> screen;  // the whole visible screen in content units
  std::function<void(const std::string&)> trace;
  std::function<void(const std::string&)> console;
  std::function<void(const std::string&)> error;
  std::function<void()> cancelTouch;  // ends a touch in progress as cancelled (a modal pop-up opens)
};

// ---- alerts and the permission pop-up -------------------------------------------------------

class Dialogs {
 public:
  explicit Dialogs(ServiceHost host);
  ~Dialogs();

  // Shows an alert (at least one button; none given means one "OK"). Pressing a button closes it
  // and tells the listener the button's number, from 1. Traced "alert TITLE | MESSAGE | B1 | ...".
  void alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
             std::function<void(int button)> done = {});
  // The permission pop-up for NAME with "Allow" and "Don't Allow". Traced "permission NAME".
  void permission(const std::string& name, std::function<void(bool allowed)> done);

  // Presses button n (from 1) of the pop-up on top; false when none is up or it has no such button.
  bool press(int n);
  int open() const { return int(stack_.size()); }
  // The buttons' boxes of the pop-up on top, in content units (for a pointer that clicks them).
  std::vector<Rect> buttons() const;

 private:
  struct Popup;
  void show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
            std::function<void(int)> done);
  void close(int n);

  ServiceHost host_;
  std::vector<std::unique_ptr<Popup>> stack_;
  Group layer_;
};

// ---- camera ---------------------------------------------------------------------------------

// A camera device. `capture` reports exactly once: a picture, or an empty image when cancelled or
// when the camera failed.
class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  // The answer of the camera queries, asked each time one is asked (until a permission pop-up or
  // a script gives one).
  virtual CameraAccess access() = 0;
  virtual void capture(std::function<void(Image)> done) = 0;
  // Script control of the headless driver (does nothing elsewhere): the next capture's result,
  // a picture file, or cancelled; the captures after it deliver the generated picture again.
  virtual bool setNextResult(const std::string& fileOrCancel, std::string& error) = 0;
};

// Headless: the queries give `access`; each capture delivers, on the next turn, the scripted
// result or a generated 1280 x 960 picture.
std::unique_ptr<CameraBackend> makeHeadlessCamera(EventLoop& loop, CameraAccess access);
// Desktop: the first video capture device of `folder` (video0, video1, ...), looked for at each
// query, so that a camera plugged in later is found. A capture shows a live view with take and
// cancel buttons over the app (Enter or Space takes, Escape cancels); no device: no camera.
std::unique_ptr<CameraBackend> makeDesktopCamera(ServiceHost host, std::string folder);

class Camera {
 public:
  Camera(ServiceHost host, Dialogs& dialogs, std::unique_ptr<CameraBackend> backend);

  bool mayUse() const { return access() == CameraAccess::Granted; }
  bool hasCamera() const { return access() != CameraAccess::None; }
  bool canRequestPermission() const { return access() == CameraAccess::Ask; }
  // What the queries answer: the answer the permission pop-up or a script gave last, else the
  // device's own, asked now.
  CameraAccess access() const { return set_ ? *set_ : backend_->access(); }
  // Shows the permission pop-up; its answer decides what the queries say from then on.
  void requestPermission(const std::string& name);
  // Takes a picture; the listener gets it, or an empty image when there is none. Traced "camera
  // capture", then "camera picture WxH" or "camera cancel". A capture asked for while another one
  // runs reports none at once.
  void capture(std::function<void(Image)> done);

  void setAccess(CameraAccess a) { set_ = a; }
  CameraBackend& backend() { return *backend_; }

 private:
  ServiceHost host_;
  Dialogs& dialogs_;
  std::unique_ptr<CameraBackend> backend_;
  std::optional<CameraAccess> set_;
  bool capturing_ = false;
};

// ---- links and the web pop-up ---------------------------------------------------------------

class LinkBackend {
 public:
  virtual ~LinkBackend() = default;
  // Hands the link to the user's browser; false with a reason when it cannot.
  virtual bool open(const std::string& link, std::string& error) = 0;
};
std::unique_ptr<LinkBackend> makeHeadlessLinks();  // opens nothing
std::unique_ptr<LinkBackend> makeDesktopLinks();   // the browser

class Links {
 public:
  Links(ServiceHost host, std::unique_ptr<LinkBackend> backend);
  ~Links();

  // Opens a web link (http or https) in the browser. Traced "url LINK"; a link that cannot be
  // opened gives one console line.
  void open(const std::string& link);
  // The web pop-up at a rectangle in content units: a panel showing the page's address, taking
  // the input inside it; the page itself opens in the browser. At most one: a second replaces
  // the first. Traced "web-popup open LINK X Y W H" and "web-popup close".
  void openWebPopup(Rect area, const std::string& link);
  void closeWebPopup();
  bool webPopupOpen() const { return panel_.alive(); }

 private:
  // Gives a web link to the browser; anything else, or a failure, is one console line.
  void handOver(const std::string& link);
  ServiceHost host_;
  std::unique_ptr<LinkBackend> backend_;
  Group layer_;
  Group panel_;
};

// ---- share ----------------------------------------------------------------------------------

class ShareBackend {
 public:
  virtual ~ShareBackend() = default;
  virtual bool canShowService() = 0;
  virtual bool canShowSheet() = 0;
};
std::unique_ptr<ShareBackend> makeHeadlessShare(bool available);
std::unique_ptr<ShareBackend> makeDesktopShare();  // can show neither

struct ShareRequest {
  std::string message;
  std::string picture;  // resource path
  std::string link;
};

class Share {
 public:
  Share(ServiceHost host, std::unique_ptr<ShareBackend> backend);
  bool canShowService() const { return backend_->canShowService(); }
  bool canShowSheet() const { return backend_->canShowSheet(); }
  // The general share pop-up. Traced "share service MESSAGE | PICTURE | LINK".
  void showService(const ShareRequest& request);
  // The activity sheet with its items in order, anchored at a rectangle in content units.
  // Traced "share sheet ITEM | ITEM | ... @ X Y W H".
  void showSheet(const std::vector<std::string>& items, Rect anchor);

 private:
  ServiceHost host_;
  std::unique_ptr<ShareBackend> backend_;
};

// The runner's options and script commands of the services.
void addServiceCommands(CommandTable& table);

// A Rect as "X Y W H" for trace lines.
std::string rectText(Rect r);

}  // namespace eng
