// The engine: every facility of the platform layer, wired together, and the two ways of driving
// it: headless in virtual time, or in a window in real time.
#pragma once

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "audio.h"
#include "decoder.h"
#include "device.h"
#include "display.h"
#include "files.h"
#include "fonts.h"
#include "images.h"
#include "input.h"
#include "json.h"
#include "loop.h"
#include "physics.h"
#include "photos.h"
#include "random.h"
#include "saving.h"
#include "scenes.h"
#include "scroll.h"
#include "services.h"
#include "sheet.h"
#include "timers.h"
#include "trace.h"
#include "transitions.h"

namespace eng {

class Capturer;
class Painter;

struct EngineOptions {
  DeviceProfile device;
  std::string resources = "resources";
  std::string documents = "documents";
  std::uint64_t seed = 1;
  bool headless = true;
  ServiceOptions services;  // the headless services' answers
  std::FILE* traceSink = nullptr;  // trace lines are printed here as they happen
  // Windowed: one line a loop turn that presented a frame or worked more than 2 ms (see README,
  // `--frame-log`).
  std::FILE* frameLog = nullptr;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run.
  static Engine& current();
  static bool exists();

  // The launch configuration, given once before the app starts.
  void configure(const LaunchConfig& config);
  const LaunchConfig& launch() const { return launch_; }
  const StageMetrics& stage() const { return stage_; }
  const DeviceProfile& device() const { return options_.device; }
  const EngineOptions& options() const { return options_; }
  bool headless() const { return options_.headless; }

  EventLoop& loop() { return loop_; }
  Timers& timers() { return timers_; }
  Transitions& transitions() { return transitions_; }
  Display& display() { return *display_; }
  Input& input() { return *input_; }
  SceneManager& scenes() { return *scenes_; }
  Audio& audio() { return *audio_; }
  Files& files() { return files_; }
  Random& random() { return random_; }
  Trace& trace() { return trace_; }
  Images& images() { return *images_; }
  Fonts& fonts() { return *fonts_; }
  Physics& physics() { return *physics_; }
  PhotoLibrary& photoLibrary() { return *photos_; }
  Dialogs& dialogs() { return *dialogs_; }
  Camera& camera() { return *camera_; }
  Links& links() { return *links_; }
  Share& share() { return *share_; }
  Ms now() const { return loop_.now(); }

  // A vertical scroll view in `parent` (see scroll.h).
  ScrollView scrollView(Group parent, const ScrollArea& area) {
    return makeScrollView(*input_, *display_, parent, area);
  }

  // A new picture of the content rectangle `area` as the display tree stands now (what a handler
  // hid or removed just before is not in it; alerts and pop-ups never are), at the screen's pixel
  // density, in content units the rectangle's size. What lies on the visible screen is opaque, as
  // the screen shows it (black where nothing is drawn); the part outside it is transparent. With
  // `toPhotoLibrary` a copy also goes into the photo library. A rectangle of no area gives an
  // empty image and an error line.
  Image capture(Rect area, bool toPhotoLibrary = false);
  // Writes an image as the PNG file `name` in the documents directory, replacing an earlier one
  // only once the new one is complete. On failure the old file stays, an error line says why and
  // false comes back. While a window is open the picture is encoded and written on the saving
  // thread, one save at a time in the order asked: true comes back once it is on its way (false
  // for a picture without pixels), and its lines (the write, or why it failed) are told at a later
  // turn, in the order of the saves. Closing the window waits for every save on its way.
  bool savePng(const Image& image, const std::string& name);
  // Replaces the documents file `name` with these bytes as `Files::write` does, its write told as
  // the observer tells it; when it fails the earlier file stays and `failed` runs. In a window it
  // is written on the saving thread after the saves asked before it, and told at a later turn
  // (false comes back only when it has failed already); a later look at that file through
  // `files()` waits for it and tells its line first.
  bool writeDocument(const std::string& name, std::string bytes, std::function<void()> failed);
  // Adds an image to the photo library as a new PNG; false (with an error line) on failure. In a
  // window, on the saving thread as savePng.
  bool addToPhotoLibrary(const Image& image);
  // Waits for the pictures on their way to their files and tells what came of them.
  void finishSaving() { tellSaves(true); }
  // The objects shown at a content point, topmost first, as the probe trace names them
  // ("pic:PATH", "sprite:SHEET#FRAME", "pic:memory", "rect", "text:TEXT", "scroll", ...).
  std::vector<std::string> probe(float x, float y);

  // Builds a sheet from the descriptor of that name ("a.b" is the file "a/b.json" among the
  // resources) and the sheet image. On failure an error names
  // the sheet and nullptr comes back; a sprite of no sheet draws nothing and takes no taps.
  // In a run that decodes ahead, the sheet's picture is decoded now and kept while anything holds
  // the sheet; with `SheetPicture::WhileUsed` (a sheet kept for the whole run, shown now and then)
  // it is decoded only when asked for (`prefetchPictures`) or drawn, and let go at a scene change
  // when no object shows it and nothing asked for it is still held.
  SheetRef loadSheet(const std::string& descriptorName, const std::string& imagePath,
                     SheetPicture picture = SheetPicture::WhileHeld);
  // Windowed runs: reads and checks these descriptors on another thread meanwhile, so that
  // building their sheets later does not wait for the files. A headless run reads each one when
  // its sheet is built; the sheets and their error lines are the same either way.
  void prefetchSheets(const std::vector<std::string>& descriptorNames);
  // Whether this run decodes pictures ahead (it may open a window). Without, nothing need be
  // asked for ahead: a headless run decodes only what a screenshot or a capture draws.
  bool decodesAhead() const { return decoder_ != nullptr; }
  // Has picture files (resource paths) decoded ahead of the objects that will show them, such as
  // those of a scene about to be built; a picture already decoded or asked for is not asked for
  // again. They are kept, though nothing shows them yet, until the next scene goes, or with a
  // `holder` (the visit of a scene that may show them at once) while it lives. Does nothing in a
  // run that decodes nothing ahead.
  void prefetchPictures(const std::vector<std::string>& paths, const std::shared_ptr<Owner>& holder = nullptr);
  // Whether a picture file has been asked for ahead and not yet let go: queued, being decoded,
  // decoded or made into a texture. Always false in a run that decodes nothing ahead.
  bool pictureAhead(const std::string& path);

  // The app's own console trace line, and errors.
  void console(const std::string& text);
  void error(const std::string& text);
  void hideStatusBar() {}

  // Runs the app's start-up inside one dispatch.
  void start(const std::function<void()>& app);
  // Headless: moves the clock by ms, delivering everything due on the way, in order.
  void advance(Ms ms);
  // The same to time t; while a window is open it stops after the first of its turns at which
  // `done` holds (an end that no clock event brings, such as a sound's reported by the device).
  // Once the run is asked to quit (quitRequested) the clock moves no further: it returns at once,
  // short of t.
  void advanceTo(Ms t, const std::function<bool()>& done = {});
  // Renders the current display tree into the PNG file `file` (any path) of the device's landscape
  // screen size, replacing an earlier file only once the new one is complete. On failure the
  // earlier file stays whole, `why` (when given) says what failed and false comes back.
  bool screenshot(const std::string& file, std::string* why = nullptr);
  // Taps and touches in content units, as a finger would.
  void tap(float x, float y);

  // Windowed: runs until the window is closed. Returns the exit code.
  int runWindow();
  void requestQuit() { quit_ = true; }
  // Whether the run is to end: asked for, the window closed, its display lost, or (windowed) a
  // SIGINT or SIGTERM received.
  bool quitRequested();
  // The SIGINT or SIGTERM that stopped a windowed run, 0 for none. A windowed engine catches them
  // while it lives (a second one ends the process at once); the program ends with it once the run
  // is down, as if killed by it.
  static int stopSignal();
  // Whether the window's display went away (the run then quits, and its exit is not 0).
  bool displayLost() const { return displayLost_; }
  // Windowed runs driven by a script: while the window is open, advance() and advanceTo() run
  // the window in real time (drawing, input, sound) until the clock reaches the time asked for.
  bool openWindow();
  void closeWindow();
  // Bytes of picture textures the window holds (0 without a window).
  std::size_t textureBytes() const;

 private:
  // Sanitizer builds: the system modules loaded so far stay mapped when SDL unloads them, so that
  // what they hold is still reachable, and a leak report at exit names what a leak is inside of.
  // Called before a subsystem is shut down; does nothing in other builds.
  static void keepModulesMapped();

  EngineOptions options_;
  LaunchConfig launch_;
  StageMetrics stage_;
  EventLoop loop_;
  Timers timers_{loop_};
  Transitions transitions_{loop_};
  Trace trace_;
  Files files_;
  Random random_;
  std::unique_ptr<Images> images_;
  std::unique_ptr<Fonts> fonts_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<PhotoLibrary> photos_;
  std::unique_ptr<Capturer> capturer_;
  std::unique_ptr<Links> links_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<Camera> camera_;
  std::unique_ptr<Share> share_;
  bool quit_ = false;
  bool displayLost_ = false;
  // Windowed: SIGINT and SIGTERM stop the run (see stopSignal); the actions they had before.
  void catchStopSignals();
  bool catching_ = false;
  struct sigaction savedInt_ {}, savedTerm_ {};
  // Windowed runs: pictures are decoded on these workers as soon as something names them.
  std::unique_ptr<PictureDecoder> decoder_;
  // A descriptor as read from its file: the frames, or why they are not a sheet.
  struct Descriptor {
    std::optional<ImageSheet> sheet;
    std::string why;
  };
  Descriptor readDescriptor(const std::string& descriptorName) const;
  Descriptor takeDescriptor(const std::string& descriptorName);
  // Descriptors being read ahead (by name), and those read and not yet built.
  std::vector<std::future<std::map<std::string, Descriptor>>> descriptorsAhead_;
  std::set<std::string> descriptorsAsked_;
  std::map<std::string, Descriptor> descriptorsRead_;
  // Takes in the descriptors read ahead so far; with `wait`, those still being read too.
  void collectDescriptors(bool wait);
  // Every sheet built, while anything holds it: its picture stays decoded meanwhile.
  std::vector<std::weak_ptr<const ImageSheet>> sheets_;
  bool releaseDue_ = false;  // a scene went: textures nothing uses any more can go
  // Pictures asked for ahead since the last scene went: kept though nothing shows them yet, until
  // the next scene goes (by then the scene they were asked for shows them).
  std::set<std::string> ahead_;
  // Pictures asked for ahead on behalf of a holder, kept while it lives.
  std::vector<std::pair<std::weak_ptr<Owner>, std::vector<std::string>>> held_;
  // Every picture asked for ahead and not let go: since the last scene went, or by a live holder.
  std::vector<std::string> picturesAhead();
  std::vector<std::string> liveSheetImages();
  // Has a picture file decoded ahead (windowed runs only).
  void prefetch(const std::string& path);
  // Saving pictures: now, or on the saving thread while a window is open (see `save`).
  std::unique_ptr<Saver> saver_;
  std::unique_ptr<SavingThread> saving_;
  bool tellingSaves_ = false;
  bool save(Save s);
  bool tellSave(const Save& s);  // its lines; whether it went well
  // Tells the saves the saving thread has done; with `wait`, once every one asked for is done.
  void tellSaves(bool wait);
  struct Window;
  struct WindowDeleter {
    void operator()(Window* w) const;
  };
  std::unique_ptr<Window, WindowDeleter> window_;
  Painter* livePainter() const;  // the window's, while it is open
  static constexpr Ms kForever = INT64_MAX;
  // One turn of the window: input, sound reports, the clock moved to real time (never past
  // `until`), a frame drawn if the picture changed, then a wait for the next frame or input.
  void windowTurn(Ms until);
  // The frame log: a turn's line (its work ended at the performance counter `end`), and the taps
  // and scene shows that the first frame of a scene is timed from.
  void logTurn(std::uint64_t end);
  void noteTapForFrameLog();
  void noteShowForFrameLog(const std::string& name);
};

// Helpers for the app: the engine of the run.
inline Engine& engine() { return Engine::current(); }

}  // namespace eng
