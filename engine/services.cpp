/*
 * Draws the pop-ups for alerts, permission and web links in the display's system layer, and passes
 * captures and links to replaceable backends, tracing what was asked and how it ended. A caller's
 * listener is wrapped in a Callback first, while the caller is still the owner; an EngineOwned
 * guard then makes the nodes and handlers that follow the engine's own, so they outlive the scene
 * that asked. The permission pop-up is an ordinary alert whose answer the camera stores. Headless
 * backends answer from options and script commands, which are registered at the end.
 */
#include "services.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine.h"
#include "panels.h"
#include "runner.h"

namespace eng {

// %g drops trailing zeros, so whole coordinates print as "70 70 884 628".
std::string rectText(Rect r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%g %g %g %g", double(r.x), double(r.y), double(r.width), double(r.height));
  return buf;
}

// The name must match exactly; the empty result lets the option and the script command refuse
// other words.
std::optional<CameraAccess> cameraAccessNamed(const std::string& name) {
  if (name == "granted") return CameraAccess::Granted;
  if (name == "ask") return CameraAccess::Ask;
  if (name == "denied") return CameraAccess::Denied;
  if (name == "none") return CameraAccess::None;
  return std::nullopt;
}

using panels::box;
using panels::EngineOwned;
using panels::label;
using panels::swallow;
using panels::swallowTouch;

// ---- alerts ---------------------------------------------------------------------------------

struct Dialogs::Popup {
  // The boxes stand in button order, so buttons[0] is the box of button number 1.
  Group group;
  std::vector<Rect> buttons;
  Callback<void(int)> done;
};

Dialogs::Dialogs(ServiceHost host) : host_(std::move(host)) {
  // The layer must last as long as the service, whichever scene is active when it is made.
  EngineOwned owned(host_.loop);
  layer_ = host_.display.group(host_.display.systemLayer());
  layer_.setName("alerts");
}

Dialogs::~Dialogs() = default;

void Dialogs::alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                    std::function<void(int)> done) {
  // At least one button is needed: the pop-up has no other way to close, and the width calculation
  // in show() divides by the button count.
  if (buttons.empty()) buttons.push_back("OK");
  std::string line = "alert " + title + " | " + message;
  for (const auto& b : buttons) line += " | " + b;
  host_.trace(line);
  show(title, message, std::move(buttons), std::move(done));
}

void Dialogs::permission(const std::string& name, std::function<void(bool)> done) {
  host_.trace("permission " + name);
  std::function<void(int)> answer;
  // "Allow" is button 1, so "Don't Allow" and Escape both give false. Without a listener the
  // answer stays empty too, rather than wrapping an empty function that would throw when called.
  if (done) answer = [done](int button) { done(button == 1); };
  show("Allow access to the " + name + "?", "The app would like to use the " + name + ".", {"Allow", "Don't Allow"},
       std::move(answer));
}

void Dialogs::show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   std::function<void(int)> done) {
  // A finger that was dragging something loses it, as it does when the system shows a pop-up.
  if (host_.cancelTouch) host_.cancelTouch();
  auto p = std::make_unique<Popup>();
  p->done = Callback<void(int)>(host_.loop, std::move(done));  // held for the caller's owner
  // Must come after the Callback above: the listener belongs to the caller, while everything
  // created from here on belongs to the engine.
  EngineOwned owned(host_.loop);
  Display& d = host_.display;
  Rect screen = host_.screen();
  p->group = d.group(layer_);
  // A shade over the whole screen takes every tap and touch: nothing beneath reacts.
  Box shade = box(d, p->group, screen, Color{0, 0, 0, 0.35f});
  shade.onTap(swallow);
  shade.onTouch(swallowTouch);
  // Wide enough for its texts, within the screen.
  auto textWidth = [&](const std::string& t, float size) {
    // Without a text layout service the widths count as 0 and the panel takes its minimum of 600,
    // or less on a narrow screen.
    if (!d.services().layoutText) return 0.f;
    TextStyle st;
    st.font = panels::kFont;
    st.size = size;
    return float(d.services().layoutText(st, t).size.width);
  };
  // The texts get 30 units of room on each side, and the screen keeps 20. On a screen 1024 wide, a
  // title 700 wide gives 760, and no text can push the panel past 984.
  float w = std::min(screen.width - 40, std::max({600.f, textWidth(title, 32) + 60, textWidth(message, 24) + 60}));
  const float h = 260;
  float cx = screen.x + screen.width / 2, cy = screen.y + screen.height / 2;
  Rect panel{cx - w / 2, cy - h / 2, w, h};
  box(d, p->group, panel, Color{0.96f, 0.96f, 0.96f, 1});
  label(d, p->group, title, 32, Color{0, 0, 0, 1}, cx, panel.y + 50);
  label(d, p->group, message, 24, Color{0.2f, 0.2f, 0.2f, 1}, cx, panel.y + 110);
  const float gap = 20, bh = 64;
  // One gap before each button and one after the last: a panel of 600 with two buttons gives (600
  // - 60) / 2 = 270 each, starting 20 and 310 from the panel's left edge.
  float bw = (w - gap * float(buttons.size() + 1)) / float(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Rect r{panel.x + gap + float(i) * (bw + gap), panel.bottom() - gap - bh, bw, bh};
    Box b = box(d, p->group, r, Color{0.2f, 0.45f, 0.9f, 1});
    int n = int(i) + 1;
    // The number is captured by value, because i changes with the loop and is gone when the tap
    // comes.
    b.onTap([this, n](Node, const TapEvent&) {
      close(n);
      return true;
    });
    label(d, p->group, buttons[i], 26, Color{1, 1, 1, 1}, r.x + r.width / 2, r.y + r.height / 2);
    p->buttons.push_back(r);
  }
  // Enter presses the first button, Escape the last (the pop-up on top is the last of the stack).
  int last = int(buttons.size());
  // With a single button both keys give the answer 1.
  p->group.onKey([this, last](Node, Key k) {
    if (k == Key::Enter) close(1);
    if (k == Key::Escape) close(last);
  });
  stack_.push_back(std::move(p));
}

// Closes the pop-up on top, whichever one that is. It leaves the stack and the screen before its
// listener is called, so the listener can open another alert without that one being mistaken for
// this one. The local pointer keeps the listener alive during the call.
void Dialogs::close(int n) {
  if (stack_.empty()) return;
  std::unique_ptr<Popup> p = std::move(stack_.back());
  stack_.pop_back();
  p->group.remove();
  host_.trace("alert-close " + std::to_string(n));
  p->done(n);
}

bool Dialogs::press(int n) {
  // The range is checked here because close() passes on whatever number it is given.
  if (stack_.empty() || n < 1 || n > int(stack_.back()->buttons.size())) return false;
  host_.loop.dispatch([&] { close(n); });
  return true;
}

std::vector<Rect> Dialogs::buttons() const { return stack_.empty() ? std::vector<Rect>{} : stack_.back()->buttons; }

// ---- camera ---------------------------------------------------------------------------------

namespace {

// A picture for a camera without a real one: a soft gradient with a frame, so a crop shows where
// it was cut.
Image generatedPhoto(int w, int h) {
  // Red runs from 60 to at most 209 across the picture and green from 90 to at most 209 down it,
  // so both fit a byte. At x = 640 of 1280, red is 60 + 75 = 135. A white border 8 pixels wide
  // marks the outer edge.
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      bool edge = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
      p[0] = std::uint8_t(edge ? 255 : 60 + 150 * x / w);
      p[1] = std::uint8_t(edge ? 255 : 90 + 120 * y / h);
      p[2] = std::uint8_t(edge ? 255 : 170);
      p[3] = 255;
    }
  return Image::pixels(w, h, std::move(px));
}

// Reads a picture file into memory as RGBA.
Image readPictureFile(const std::string& file, std::string& error) {
  Size declared;
  std::string why;
  // Checked before loading, so that a failure can be told apart as a file that does not open or
  // one that does not decode.
  if (!Images::decodable(file, declared, why)) {
    // A file that cannot be opened says why; one that opens but does not decode is no picture.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
      std::fclose(f);
      error = "cannot read picture " + file + ": " + why;
    } else {
      error = "cannot open picture " + file + ": " + std::strerror(errno);
    }
    return {};
  }
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) {
    error = "cannot read picture " + file + ": " + IMG_GetError();
    return {};
  }
  Image img = imageOfSurface(s);
  // The pixels have been handed to the Image by now, and the surface from IMG_Load is the caller's
  // to free.
  SDL_FreeSurface(s);
  if (img.empty()) error = "cannot read picture " + file + ": " + SDL_GetError();
  return img;
}

// Stands in for a device: a scripted result is used up by one capture, after which the generated
// picture comes back.
class HeadlessCamera : public CameraBackend {
 public:
  HeadlessCamera(EventLoop& loop, CameraAccess access) : loop_(loop), access_(access) {}
  CameraAccess access() override { return access_; }
  void capture(std::function<void(Image)> done) override {
    // A scripted cancel comes first, then a scripted picture, then the generated one.
    Image result = cancel_ ? Image() : next_ ? next_ : generatedPhoto(1280, 960);
    cancel_ = false;  // a scripted result is for one capture
    next_ = Image();
    // Delivered through the loop, so the listener never runs inside capture(). The result is
    // captured by value, since next_ has already been cleared.
    loop_.after(0, [done, result] { done(result); });
  }
  bool setNextResult(const std::string& what, std::string& error) override {
    if (what == "cancel") {
      cancel_ = true;
      // Cancel and a picture replace each other, so the last command given decides the next
      // capture.
      next_ = Image();
      return true;
    }
    Image img = readPictureFile(what, error);
    // A file that cannot be read leaves the result scripted before it in place.
    if (!img) return false;
    cancel_ = false;
    next_ = img;
    return true;
  }

 private:
  EventLoop& loop_;
  CameraAccess access_;
  bool cancel_ = false;
  Image next_;
};

}  // namespace

std::unique_ptr<CameraBackend> makeHeadlessCamera(EventLoop& loop, CameraAccess access) {
  return std::make_unique<HeadlessCamera>(loop, access);
}

Camera::Camera(ServiceHost host, Dialogs& dialogs, std::unique_ptr<CameraBackend> backend)
    : host_(std::move(host)), dialogs_(dialogs), backend_(std::move(backend)) {}

void Camera::requestPermission(const std::string& name) {
  EngineOwned owned(host_.loop);  // the answer counts even when the screen that asked is gone
  // The stored answer takes precedence over the backend's own from then on, until another answer
  // or setAccess() replaces it.
  dialogs_.permission(name, [this](bool allowed) { set_ = allowed ? CameraAccess::Granted : CameraAccess::Denied; });
}

void Camera::capture(std::function<void(Image)> done) {
  // Wrapped before the engine takes ownership below, so the listener stays tied to the caller
  // while the report around it does not.
  Callback<void(Image)> listener(host_.loop, std::move(done));
  // The capture finishes, and is traced, even when the caller is gone by then.
  EngineOwned owned(host_.loop);
  host_.trace("camera capture");
  auto report = [this, listener](Image img) {
    host_.trace(img ? "camera picture " + std::to_string(img.width()) + "x" + std::to_string(img.height())
                    : "camera cancel");
    listener(img);
  };
  // Answers with an empty image on a later turn, without reaching the backend or touching
  // capturing_, so a capture already running keeps its mark. The trace still shows "camera
  // capture" followed by "camera cancel".
  if (capturing_ || !hasCamera()) {
    host_.loop.after(0, [report] { report(Image()); });
    return;
  }
  capturing_ = true;
  backend_->capture([this, report](Image img) {
    // Cleared before reporting, so the listener can start the next capture straight away.
    capturing_ = false;
    report(img);
  });
}

// ---- links ----------------------------------------------------------------------------------

namespace {

class HeadlessLinks : public LinkBackend {
 public:
  bool open(const std::string&, std::string&) override { return true; }
};

class HeadlessShare : public ShareBackend {
 public:
  // One answer serves both the service pop-up and the sheet.
  explicit HeadlessShare(bool available) : available_(available) {}
  bool canShowService() override { return available_; }
  bool canShowSheet() override { return available_; }

 private:
  bool available_;
};

// Only web links go to the browser: anything else could start another program.
bool isWebLink(const std::string& link) {
  auto starts = [&](const char* p) { return link.compare(0, std::strlen(p), p) == 0; };
  if (!starts("http://") && !starts("https://")) return false;
  // Spaces, control characters and DEL are refused anywhere in the link. The unsigned type
  // matters: as a negative char, a byte from 0x80 up would count as below a space and be refused
  // as well.
  for (unsigned char c : link)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

}  // namespace

std::unique_ptr<LinkBackend> makeHeadlessLinks() { return std::make_unique<HeadlessLinks>(); }
std::unique_ptr<ShareBackend> makeHeadlessShare(bool available) { return std::make_unique<HeadlessShare>(available); }

Links::Links(ServiceHost host, std::unique_ptr<LinkBackend> backend) : host_(std::move(host)), backend_(std::move(backend)) {
  // As with the alerts, the layer belongs to the engine, so a change of scene does not take it
  // away.
  EngineOwned owned(host_.loop);
  layer_ = host_.display.group(host_.display.systemLayer());
  layer_.setName("web-popups");
}

Links::~Links() = default;

void Links::open(const std::string& link) {
  host_.trace("url " + link);
  handOver(link);
}

void Links::handOver(const std::string& link) {
  // This reason stands when the link is refused before the backend is asked; a backend that fails
  // can put its own in its place.
  std::string why = "not a web link";
  if (!isWebLink(link) || !backend_->open(link, why)) host_.console("cannot open " + link + ": " + why);
}

void Links::openWebPopup(Rect area, const std::string& link) {
  // Closing first keeps the trace in pairs: the old panel's "web-popup close" comes before the new
  // one's "web-popup open".
  if (webPopupOpen()) closeWebPopup();
  host_.trace("web-popup open " + link + " " + rectText(area));
  EngineOwned owned(host_.loop);
  Display& d = host_.display;
  panel_ = d.group(layer_);
  panel_.setName("web");
  Box back = box(d, panel_, area, Color{0.12f, 0.12f, 0.14f, 1});
  back.setName("web");
  back.setProbeName("web");
  // Taps and touches on the panel stop here, while those outside its area still reach what lies
  // beneath, unlike with an alert.
  back.onTap(swallow);
  back.onTouch(swallowTouch);
  // The page's address along the top, as a browser's address bar shows it.
  Text t = label(d, panel_, link, 22, Color{1, 1, 1, 1}, area.x + 16, area.y + 24);
  // Anchored at its left edge, so a long address grows to the right from 16 units inside the
  // panel.
  t.setAnchor(0, 0.5f);
  t.setProbeName("web");  // the panel is one thing to whoever probes it
  // The panel stays up even when the link is refused or the browser fails; the only sign is the
  // console line.
  handOver(link);
}

void Links::closeWebPopup() {
  // Closing when nothing is open leaves no trace line.
  if (!webPopupOpen()) return;
  panel_.remove();
  panel_ = Group();
  host_.trace("web-popup close");
}

// ---- share ----------------------------------------------------------------------------------

Share::Share(ServiceHost host, std::unique_ptr<ShareBackend> backend) : host_(std::move(host)), backend_(std::move(backend)) {}

void Share::showService(const ShareRequest& r) {
  // A refusal goes to the console and leaves no share line in the trace.
  if (!canShowService()) {
    host_.console("the share pop-up cannot be shown here");
    return;
  }
  host_.trace("share service " + r.message + " | " + r.picture + " | " + r.link);
}

void Share::showSheet(const std::vector<std::string>& items, Rect anchor) {
  if (!canShowSheet()) {
    host_.console("the share sheet cannot be shown here");
    return;
  }
  std::string line = "share sheet";
  // The items "a" and "b" give "share sheet a | b", with the anchor rectangle added after "@".
  for (std::size_t i = 0; i < items.size(); ++i) line += (i ? " | " : " ") + items[i];
  host_.trace(line + " @ " + rectText(anchor));
}

// ---- options and script commands ------------------------------------------------------------

void addServiceCommands(CommandTable& t) {
  // The function given here returns a reference to the setting that the option fills.
  t.option(nonEmptyOption("--platform", "NAME", "--platform takes a name (e.g. Linux or Android); an empty name is not one",
                          [](RunOptions& o) -> std::string& { return o.engine.device.platformName; }));
  t.option(nonEmptyOption("--store", "NAME", "--store takes a name (e.g. none or google); an empty name is not one",
                          [](RunOptions& o) -> std::string& { return o.engine.device.targetStore; }));
  t.option({"--camera", "granted|ask|denied|none", "--camera takes granted|ask|denied|none", [](const std::string& v, RunOptions& o) {
              auto a = cameraAccessNamed(v);
              // An unknown word leaves the setting as it was, and the false result rejects the
              // option.
              if (a) o.engine.services.camera = *a;
              return a.has_value();
            }});
  t.option({"--share", "yes|no", "--share takes yes|no", [](const std::string& v, RunOptions& o) {
              o.engine.services.share = v == "yes";
              return v == "yes" || v == "no";
            }});

  // The first function checks only the form of the argument. Whether an alert is up, and has that
  // button, is known only when the step runs, so each case fails there with its own message.
  t.command({"alert-button", "N",
             [](const std::vector<std::string>& a) { return a.size() == 1 && wholeAt(a, 0, 1000); },
             [](Engine& e, const ScriptCommand& c, std::string& error) {
               if (e.dialogs().open() == 0) {
                 error = "alert-button " + c.args[0] + ": no alert is up";
                 return Step::Fail;
               }
               if (!e.dialogs().press(int(c.number(0)))) {
                 error = "alert-button " + c.args[0] + ": the alert has no such button";
                 return Step::Fail;
               }
               return Step::Next;
             }});
  t.command({"camera", "granted|ask|denied|none",
             [](const std::vector<std::string>& a) { return a.size() == 1 && cameraAccessNamed(a[0]); },
             [](Engine& e, const ScriptCommand& c, std::string&) {
               // Dereferencing is sound because the argument check above accepted the same name.
               // The value set here overrides the backend's answer, as a permission answer does.
               e.camera().setAccess(*cameraAccessNamed(c.args[0]));
               return Step::Next;
             }});
  t.command({"camera-result", "FILE|cancel", [](const std::vector<std::string>& a) { return a.size() == 1; },
             [](Engine& e, const ScriptCommand& c, std::string& error) {
               // An unreadable file fails the script at this step rather than at the later
               // capture.
               return e.camera().backend().setNextResult(c.args[0], error) ? Step::Next : Step::Fail;
             }});
}

}  // namespace eng
