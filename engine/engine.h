// The engine: every facility of the platform layer, wired together, and the two ways of driving
// it: headless in virtual time, or in a window in real time.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "audio.h"
#include "device.h"
#include "display.h"
#include "files.h"
#include "fonts.h"
#include "images.h"
#include "input.h"
#include "json.h"
#include "loop.h"
#include "physics.h"
#include "random.h"
#include "scenes.h"
#include "sheet.h"
#include "timers.h"
#include "trace.h"
#include "transitions.h"

namespace eng {

struct EngineOptions {
  DeviceProfile device;
  std::string resources = "resources";
  std::string documents = "documents";
  std::uint64_t seed = 1;
  bool headless = true;
  std::FILE* traceSink = nullptr;  // trace lines are printed here as they happen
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
  Ms now() const { return loop_.now(); }

  // Builds a sheet from the descriptor of that name ("a.b" is the file "a/b.json" among the
  // resources) and the sheet image. On failure an error names
  // the sheet and nullptr comes back; a sprite of no sheet draws nothing and takes no taps.
  SheetRef loadSheet(const std::string& descriptorName, const std::string& imagePath);

  // The app's own console trace line, and errors.
  void console(const std::string& text);
  void error(const std::string& text);
  void hideStatusBar() {}

  // Runs the app's start-up inside one dispatch.
  void start(const std::function<void()>& app);
  // Headless: moves the clock by ms, delivering everything due on the way, in order.
  void advance(Ms ms);
  void advanceTo(Ms t);
  // Renders the current display tree into a PNG of the device's landscape screen size.
  bool screenshot(const std::string& file);
  // Taps and touches in content units, as a finger would.
  void tap(float x, float y);

  // Windowed: runs until the window is closed. Returns the exit code.
  int runWindow();
  void requestQuit() { quit_ = true; }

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
  bool quit_ = false;
};

// Helpers for the app: the engine of the run.
inline Engine& engine() { return Engine::current(); }

}  // namespace eng
