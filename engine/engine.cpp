#include "engine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#ifdef PB_SANITIZE
#include <dlfcn.h>
#include <link.h>
#endif

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <future>

#include "png.h"
#include "render.h"

namespace eng {

namespace {
Engine* g_current = nullptr;

// The signal that stopped a windowed run (0: none yet). Set by the handler, read by the window's
// turns and, once the run is down, by whoever ends the process with it.
volatile sig_atomic_t g_stopSignal = 0;

void defaultAction(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Only async-signal-safe calls: the run notices the flag at its next turn, at most a frame away
// (a turn's wait never outlasts its frame). A second signal ends the process at once.
void onStopSignal(int sig) {
  g_stopSignal = sig;
  defaultAction(SIGINT);
  defaultAction(SIGTERM);
}
}  // namespace

int Engine::stopSignal() { return g_stopSignal; }

void Engine::catchStopSignals() {
  g_stopSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &savedInt_);
  sigaction(SIGTERM, &sa, &savedTerm_);
  catching_ = true;
}

bool Engine::quitRequested() {
  if (catching_ && g_stopSignal) quit_ = true;
  return quit_;
}

// Dereferences without a check, so an engine must exist; exists() is the question to ask first.
Engine& Engine::current() { return *g_current; }
bool Engine::exists() { return g_current != nullptr; }

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), files_(options_.resources, options_.documents), random_(options_.seed) {
  g_current = this;
  trace_.setSink(options_.traceSink);
  std::error_code ec;
  std::filesystem::create_directories(options_.documents, ec);

  images_ = std::make_unique<Images>(options_.resources);
  images_->setErrorSink([this](const std::string& e) { error(e); });
  // Headless runs decode nothing ahead: only screenshots and captures decode, when they draw.
  if (!options_.headless) {
    // A window decodes and frees hundreds of MiB of pictures: their memory goes back to the
    // system as they are freed, and textures are made in blocks made ready on the workers.
    useLargeBlocks();
    decoder_ = std::make_unique<PictureDecoder>(options_.resources, 3);
  }
  fonts_ = std::make_unique<Fonts>();

  Display::Services services;
  // A missing picture is reported once, by the image store.
  services.imageSize = [this](const std::string& path) { return images_->size(path); };
  services.layoutText = [this](const TextStyle& st, const std::string& t) {
    TextLayout layout = fonts_->layout(st, t);
    if (!layout.cut.empty()) console(layout.cut);
    return layout;
  };
  services.error = [this](const std::string& e) { error(e); };
  services.fileNamed = [this](const std::string& path) { prefetch(path); };
  display_ = std::make_unique<Display>(loop_, services);
  input_ = std::make_unique<Input>(loop_, *display_);
  input_->setTapObserver([this](float x, float y) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "tap %g %g", double(x), double(y));
    trace_.add(now(), buf);
    noteTapForFrameLog();
  });
  scenes_ = std::make_unique<SceneManager>(loop_, *display_);
  scenes_->setObserver([this](const std::string& ev, const std::string& name) {
    trace_.add(now(), "scene " + ev + " " + name);
    if (ev == "show") noteShowForFrameLog(name);
    // A hidden scene's sounds go once it has cleaned up, unless the next scene loads them too;
    // so do its pictures' textures, at the window's next turn.
    if (ev == "hide") {
      loop_.defer([this] { audio_->releaseUnused(); });
      releaseDue_ = true;
      ahead_.clear();
    }
  });
  scenes_->setErrorSink([this](const std::string& e) { error(e); });

  // SDL would turn SIGINT and SIGTERM into a quit event, the same as a window closed by the user.
  // A headless run keeps their default action, so it ends at once with the signal's usual status
  // (the trace is flushed line by line, so what it holds is already written); a windowed one
  // catches them itself, stops at its next turn and shuts down, and its program then ends with
  // the signal (stopSignal).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!options_.headless) catchStopSignals();
  std::unique_ptr<AudioBackend> backend;
  if (!options_.headless) {
    std::string why, dummyWhy;
    backend = makeMixerAudio(why);
    if (!backend) {
      std::fprintf(stderr, "picturebook: no sound device (%s); playing silently\n", why.c_str());
      // Without a device the mixer plays to SDL's driver that plays nothing: sounds still take
      // their real time and are decoded off the main thread, as with a device.
      backend = makeMixerAudio(dummyWhy, "dummy");
    }
  }
  if (!backend) backend = makeSilentAudio();
  audio_ = std::make_unique<Audio>(loop_, std::move(backend), options_.resources);
  Audio::Observer ao;
  ao.play = [this](const std::string& p, bool loop) { trace_.add(now(), std::string("sound ") + (loop ? "loop " : "play ") + p); };
  ao.end = [this](const std::string& p) { trace_.add(now(), "sound end " + p); };
  ao.stopAll = [this] { trace_.add(now(), "sound stop-all"); };
  ao.pause = [this](const std::string& p, bool paused) {
    trace_.add(now(), std::string("sound ") + (paused ? "pause " : "resume ") + p);
  };
  ao.error = [this](const std::string& e) { error(e); };
  audio_->setObserver(ao);

  physics_ = std::make_unique<Physics>(loop_);
  physics_->setObserver(Physics::Observer{[this](const std::string& s) { trace_.add(now(), s); },
                                          [this](const std::string& e) { error(e); }});

  photos_ = makeFolderPhotoLibrary(options_.headless ? options_.documents + "/photo-library" : desktopPhotoFolder());
  saver_ = std::make_unique<Saver>(*photos_, files_);
  ServiceHost host{loop_, *display_,
                   [this] {
                     return Rect{(stage_.W - stage_.BW) / 2, (stage_.H - stage_.BH) / 2, stage_.BW, stage_.BH};
                   },
                   [this](const std::string& t) { trace_.add(now(), t); },
                   [this](const std::string& t) { console(t); }, [this](const std::string& t) { error(t); },
                   [this] { input_->pointerCancel(); }};
  // The web pop-ups' layer is made first: alerts draw above it.
  links_ = std::make_unique<Links>(host, options_.headless ? makeHeadlessLinks() : makeDesktopLinks());
  dialogs_ = std::make_unique<Dialogs>(host);
  camera_ = std::make_unique<Camera>(host, *dialogs_,
                                     options_.headless ? makeHeadlessCamera(loop_, options_.services.camera)
                                                       : makeDesktopCamera(host, options_.services.cameraFolder));
  share_ = std::make_unique<Share>(host, options_.headless ? makeHeadlessShare(options_.services.share)
                                                           : makeDesktopShare());

  files_.setWriteObserver([this](const std::string& name) { trace_.add(now(), "file write " + name); });
  // A look at a documents file sees the writes of it on their way, and comes after their lines
  // (and those of the saves before them).
  files_.setReadBarrier([this](const std::string& name) {
    if (saving_ && saving_->finish(name)) tellSaves(false);
  });
  loop_.setBeforeDispatch([this] { transitions_.update(); });
  configure(LaunchConfig{});
}

Engine::~Engine() {
  closeWindow();
  saving_.reset();
  saver_.reset();
  decoder_.reset();
  physics_.reset();
  scenes_.reset();
  share_.reset();
  camera_.reset();
  dialogs_.reset();
  links_.reset();
  audio_.reset();
  photos_.reset();
  capturer_.reset();
  input_.reset();
  display_.reset();
  fonts_.reset();
  images_.reset();
  // Every library down, in the reverse order of use, so that nothing of them outlives the run.
  IMG_Quit();
  keepModulesMapped();
  // Not after a lost display: its video part cannot be taken down (see closeWindow), and the rest
  // is down already.
  if (!displayLost_) SDL_Quit();
  if (catching_ && !g_stopSignal) {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
  }
  if (g_current == this) g_current = nullptr;
}

void Engine::keepModulesMapped() {
#ifdef PB_SANITIZE
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        // RTLD_NOLOAD loads nothing new, it only reopens a module already present, and
        // RTLD_NODELETE pins it. The main program is listed with an empty name and is skipped.
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

void Engine::configure(const LaunchConfig& config) {
  launch_ = config;
  // Landscape: the long side is the width.
  int w = std::max(options_.device.pixelWidth, options_.device.pixelHeight);
  int h = std::min(options_.device.pixelWidth, options_.device.pixelHeight);
  stage_ = computeStage(config, w, h);
  // The stage must be computed first, since its scales decide the flag. The smaller scale counts:
  // with scales 2 and 1.5 and variantFromScale 1.8 the flag is false, because one axis falls
  // short.
  images_->setVariant(config.variantSuffix,
                      std::min(stage_.scaleX, stage_.scaleY) >= config.variantFromScale);
}

// Also runs on the read-ahead thread, so it touches no changing engine state and reports nothing
// itself: the reason travels back in `why`, and loadSheet() turns it into an error line on the
// caller's thread.
Engine::Descriptor Engine::readDescriptor(const std::string& descriptorName) const {
  std::string file = descriptorName;
  for (char& c : file)
    if (c == '.') c = '/';
  file += ".json";
  Descriptor d;
  auto text = files_.read(file, Dir::Resources);
  if (!text) {
    d.why = "descriptor " + file + " is missing";
    return d;
  }
  d.sheet = parseSheetDescriptor(*text, d.why);
  return d;
}

void Engine::collectDescriptors(bool wait) {
  for (auto it = descriptorsAhead_.begin(); it != descriptorsAhead_.end();) {
    if (!wait && it->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    std::map<std::string, Descriptor> read = it->get();
    for (const auto& [name, d] : read) descriptorsAsked_.erase(name);
    descriptorsRead_.merge(read);
    it = descriptorsAhead_.erase(it);
  }
}

void Engine::prefetchSheets(const std::vector<std::string>& descriptorNames) {
  if (!decoder_) return;
  collectDescriptors(false);
  std::vector<std::string> names;
  for (const std::string& name : descriptorNames)
    if (!descriptorsRead_.count(name) && descriptorsAsked_.insert(name).second) names.push_back(name);
  if (names.empty()) return;
  descriptorsAhead_.push_back(std::async(std::launch::async, [this, names] {
    std::map<std::string, Descriptor> read;
    for (const std::string& name : names) read.emplace(name, readDescriptor(name));
    return read;
  }));
}

Engine::Descriptor Engine::takeDescriptor(const std::string& descriptorName) {
  collectDescriptors(descriptorsAsked_.count(descriptorName) != 0);
  auto it = descriptorsRead_.find(descriptorName);
  if (it == descriptorsRead_.end()) return readDescriptor(descriptorName);
  Descriptor d = std::move(it->second);
  descriptorsRead_.erase(it);
  return d;
}

SheetRef Engine::loadSheet(const std::string& descriptorName, const std::string& imagePath, SheetPicture picture) {
  Descriptor d = takeDescriptor(descriptorName);
  if (!d.sheet) {
    error("sheet " + descriptorName + ": " + d.why);
    return nullptr;
  }
  std::optional<ImageSheet>& sheet = d.sheet;
  Size img = images_->size(imagePath);
  if (img.width == 0) {
    error("sheet " + descriptorName + ": image " + imagePath + " is missing");
    return nullptr;
  }
  for (std::size_t i = 0; i < sheet->frames.size(); ++i) {
    const SheetFrame& f = sheet->frames[i];
    // In 64 bits: a frame's numbers each fit an int, their sums need not.
    auto beyond = [](int at, int length, int limit) { return std::int64_t(at) + length > limit; };
    if (f.x < 0 || f.y < 0 || beyond(f.x, f.width, img.width) || beyond(f.y, f.height, img.height)) {
      error("sheet " + descriptorName + ": frame " + std::to_string(i + 1) + " lies outside its image");
      return nullptr;
    }
  }
  sheet->name = descriptorName;
  sheet->image = imagePath;
  // Nothing keeps it here: a scene's sheet goes with the last sprite or scene holding it.
  auto built = std::make_shared<const ImageSheet>(std::move(*sheet));
  if (decoder_ && picture == SheetPicture::WhileHeld) {
    sheets_.push_back(built);
    prefetch(imagePath);
  }
  return built;
}

// Drops the entries of sheets that are gone, then lists the images of the rest. Two sheets over
// one image list its path twice.
std::vector<std::string> Engine::liveSheetImages() {
  std::vector<std::string> images;
  sheets_.erase(std::remove_if(sheets_.begin(), sheets_.end(), [](const auto& w) { return w.expired(); }),
                sheets_.end());
  for (const auto& w : sheets_)
    if (auto s = w.lock()) images.push_back(s->image);
  return images;
}

void Engine::console(const std::string& text) { trace_.add(now(), "console " + text); }

void Engine::error(const std::string& text) {
  trace_.add(now(), "error " + text);
  // With a sink the trace already prints the line, so stderr is used only without one.
  if (!options_.traceSink) std::fprintf(stderr, "picturebook: %s\n", text.c_str());
}

void Engine::start(const std::function<void()>& app) { loop_.dispatch(app); }

void Engine::advanceTo(Ms t, const std::function<bool()>& done) {
  while (window_ && !quitRequested() && now() < t) {
    windowTurn(t);
    if (done && done()) return;
  }
  // A stopped run's clock stays where the stop found it: nothing comes due after it.
  if (quitRequested()) return;
  loop_.advanceTo(t);
}

void Engine::advance(Ms ms) { advanceTo(now() + ms); }

bool Engine::screenshot(const std::string& file, std::string* why) {
  transitions_.update();
  std::vector<std::uint8_t> png = renderPng(*display_, stage_, *images_, *fonts_, livePainter());
  std::string reason;
  if (png.empty()) reason = "the screen could not be drawn";
  else if (int error = replaceFile(file, png.data(), png.size())) reason = std::strerror(error);
  if (why) *why = reason;
  return reason.empty();
}

namespace {

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// "art/cat.png" gives "cat". A path without a slash is taken from its start, and a name without a
// dot is kept whole.
std::string stem(const std::string& path) {
  std::string s = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  return s.substr(0, s.rfind('.'));
}


}  // namespace

Image Engine::capture(Rect area, bool toPhotoLibrary) {
  trace_.add(now(), "capture " + rectText(area) + (toPhotoLibrary ? " library" : ""));
  // Written as !(width > 0) so that NaN is refused along with zero and negative sizes.
  if (!(area.width > 0) || !(area.height > 0) || !std::isfinite(area.x) || !std::isfinite(area.y) ||
      !std::isfinite(area.width) || !std::isfinite(area.height)) {
    error("capture of a rectangle of no area (" + num(area.width) + " x " + num(area.height) + ")");
    return Image();
  }
  transitions_.update();
  // The larger scale, so that neither axis loses detail against the screen.
  float density = std::max(stage_.scaleX, stage_.scaleY);
  // A rectangle dragged far off gives a picture at a lower density, within the limits of any
  // picture, rather than an allocation without bound.
  density = std::min({density, float(kMaxPictureSide) / area.width, float(kMaxPictureSide) / area.height,
                      float(0.999 * std::sqrt(double(kMaxPicturePixels) / (double(area.width) * double(area.height))))});
  // The visible screen in content units, undoing the stage's scale and offset: with offsetX 100,
  // scaleX 2 and a screen 1200 wide it starts at -50 and is 600 wide.
  Rect screen{-stage_.offsetX / stage_.scaleX, -stage_.offsetY / stage_.scaleY,
              float(stage_.screenWidth) / stage_.scaleX, float(stage_.screenHeight) / stage_.scaleY};
  if (!capturer_) capturer_ = std::make_unique<Capturer>(*images_, *fonts_);
  Image image = capturer_->region(*display_, area, screen, density, livePainter());
  if (image.empty()) {
    error("capture failed: " + std::string(SDL_GetError()));
    return image;
  }
  // The result is not needed here: a failure has reported itself, and the caller still gets the
  // picture.
  if (toPhotoLibrary) addToPhotoLibrary(image);
  return image;
}

bool Engine::tellSave(const Save& s) {
  if (s.bytes && !s.ok) {
    if (s.failed) s.failed();  // the caller says why
  } else if (s.name.empty()) {
    if (!s.encoded)
      error("cannot add the picture to the photo library: " + s.why);
    else if (!s.ok)
      console("cannot add the picture to the photo library: " + s.why);
    else
      trace_.add(now(), "photo-library add " + s.added);
  } else if (!s.encoded) {
    error("cannot write " + s.name + ": " + s.why);
  } else if (!s.ok) {
    // Not an error of the app: a full or read-only disk. The caller goes on. A failed write
    // leaves the file as it was.
    console("cannot write " + s.name + " in the documents directory; " +
            (files_.canOpen(s.name, Dir::Documents) ? "the earlier file keeps its old content" : "nothing was written"));
  } else {
    files_.tellWritten(s.name);
  }
  return s.encoded && s.ok;
}

bool Engine::save(Save s) {
  if (!s.bytes) s.image = images_->withPixels(s.image);  // a packaged picture is decoded here
  if (!window_) {
    saver_->save(s);
    return tellSave(s);
  }
  // Even a picture without pixels goes to the saving thread, so that every save's lines are told
  // in the order the saves were asked for.
  const bool hasPixels = s.bytes || !s.image.empty();
  if (!saving_) saving_ = std::make_unique<SavingThread>(*photos_, files_);
  saving_->add(std::move(s));
  return hasPixels;
}

void Engine::tellSaves(bool wait) {
  if (!saving_) return;
  // A save's line that looks at the documents directory: the saves after it are told after it.
  if (tellingSaves_) return;
  tellingSaves_ = true;
  for (const Save& s : saving_->done(wait)) tellSave(s);
  tellingSaves_ = false;
}

bool Engine::savePng(const Image& image, const std::string& name) {
  Save s;
  s.image = image;
  s.name = name;
  return save(std::move(s));
}

bool Engine::writeDocument(const std::string& name, std::string bytes, std::function<void()> failed) {
  Save s;
  s.bytes = std::move(bytes);
  s.name = name;
  s.failed = std::move(failed);
  return save(std::move(s));
}

bool Engine::addToPhotoLibrary(const Image& image) {
  Save s;
  s.image = image;
  return save(std::move(s));
}

std::vector<std::string> Engine::probe(float x, float y) {
  transitions_.update();
  std::vector<std::string> out;
  for (const Node& n : display_->objectsAt({x, y})) {
    const detail::NodeImpl* p = n.impl();
    if (!p) continue;
    // A name given by the app wins over the description by kind.
    if (!p->probeName.empty()) {
      out.push_back(p->probeName);
      continue;
    }
    switch (p->kind) {
      case NodeKind::Picture:
        out.push_back(p->image.inMemory() ? "pic:memory" : "pic:" + p->image.path());
        break;
      case NodeKind::Sprite:
        // Frame 3 of a sheet over "art/cat.png" reads "sprite:cat#3"; a sprite without a sheet
        // shows "?" for the name.
        out.push_back("sprite:" + (p->sprite.sheet ? stem(p->sprite.sheet->image) : std::string("?")) + "#" +
                      std::to_string(Sprite(n.shared()).sheetFrame()));
        break;
      case NodeKind::Box:
        out.push_back("rect");
        break;
      case NodeKind::Text:
        out.push_back("text:" + p->text);
        break;
      case NodeKind::Group:
        out.push_back("group");
        break;
    }
  }
  return out;
}

// Press and release go through the ordinary input path at one point, and the clock is not moved
// between them here.
void Engine::tap(float x, float y) {
  input_->pointerDown(x, y);
  input_->pointerUp(x, y);
}

}  // namespace eng
