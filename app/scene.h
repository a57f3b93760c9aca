// The rules every scene follows: naming and switching by identifier, the state kept for one visit,
// tracked timers and transitions, the release routine cleanUp and the three release forms, and the
// shared ways a scene is left (clickThenGo, advanceStep, intro cards) or holds input back
// (inputBlocker).
//
// Inertness. Each visit's screen has an owner token of its own. A scene's show and hide run with
// that token current, so every callback the scene registers (timers, transitions, sound
// completions, sprite ends, taps, touches) belongs to the screen, and the callbacks registered by
// those callbacks do too. cleanUp destroys the token: whatever of the screen is still pending is
// dropped, never called, so nothing of a scene acts once it has cleaned up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/data.h"
#include "engine/engine.h"

namespace app {

// The identifier under which the scene manager knows the scene of that name.
std::string sceneId(std::string_view name);

// Switches to the scene of that name (after the current handler returns).
void switchToScene(std::string_view name);

// What a scene's build shows: its pictures (files of data.assets) and the sheets it builds (by
// name, as buildSheet takes them), whether shown at once or hidden for later; and the shared sheets
// it shows at its build or later (by the names scenes ask for them), those whose pictures stay
// decoded for the whole run aside.
struct ScenePictures {
  std::vector<std::string> assets;
  std::vector<std::string> sheets;
  std::vector<std::string> shared = {};
};
// A scene's pictures for the settings record it will be built with.
using PicturesOf = std::function<ScenePictures(const Data& settings)>;

// The resource paths of the pictures the registered scene of that name shows at its build with
// these settings; none for a name not registered.
std::vector<std::string> scenePictures(std::string_view name, const Data& settings = data);

// A switch to the scene of that name is decided. In a run that decodes pictures ahead, the
// pictures its build will show are decoded meanwhile, and the descriptors of the sheets it builds
// read, while the leaving plays out (a click, a burst, a delay), so that neither its build nor its
// first frame waits for them; a headless run does nothing.
// `settings` are those the scene will be built with, where the leaving writes them only at its end.
// Every road to a switch calls it where it decides; switchToScene calls it too.
void prefetchScene(std::string_view name, const Data& settings = data);

enum class SceneRelease {
  standardRelease,   // on each hide phase: cleanUp, remove every hidden scene, remove itself
  overlayRelease,    // on each hide phase: cleanUp, remove itself (the scene beneath stays)
  phaseSplitRelease  // hide "will": stop all sound, cancel the lists; hide "did": remove itself
};

using TimerList = std::vector<eng::TimerHandle>;
using TransitionList = std::vector<eng::TransitionHandle>;

class SceneBase : public eng::Scene {
 public:
  explicit SceneBase(SceneRelease release = SceneRelease::standardRelease);
  ~SceneBase() override;

  // The manager's entry points: build at show "will" (after the per-visit state is reset), nothing
  // at show "did", the release form on hide.
  void show(eng::Phase phase, eng::Group view) final;
  void hide(eng::Phase phase, eng::Group view) final;

  // The scene's name (as registered) and identifier.
  const std::string& name() const { return name_; }
  std::string id() const { return sceneId(name_); }

  // The release routine, in this order: stop all sound; stopWorld(); cancel the timerList first to
  // last, then the transitionList; remove the extras in the order they were added; remove the
  // contentGroup. Safe to run any number of times; afterwards the screen is inert.
  void cleanUp();
  // True from cleanUp until the next screen or visit begins.
  bool inert() const { return !screen_; }

  // A leaving tap: if busyFlag is set, nothing; otherwise set it, dim the tapped object to alpha
  // 0.5 when asked (main menu, level menus), play the click sound (a file of data.sfxSounds) and,
  // when it ends, cleanUp and switch to the target scene. Returns whether the tap went ahead.
  enum class Dim { no, yes };
  bool clickThenGo(eng::Node tapped, const std::string& clickSound, std::string_view target, Dim dim = Dim::no);
  // The same in an overlay: on the click's end, cleanUp and hide the overlay.
  bool clickThenHideOverlay(eng::Node tapped, const std::string& clickSound);
  // A leaving action without a sound: if busyFlag is clear, set it, cleanUp and switch at once.
  // The build that offers it says so with mayShowAtOnce (leavingAtOnceTap does).
  bool leaveAtOnce(std::string_view target);
  // A scene, or a pop-up, that this visit may show at once, with no click or delay to decode its
  // pictures meanwhile (a back or home button that switches on its tap, a button that opens a
  // pop-up, a save that goes on when done). In a run that decodes pictures ahead, the pictures
  // that scene shows at its build are asked for once the running handler (the build) has
  // returned, after the visit's own, and kept while the visit lasts; at the next switch they go
  // unless that scene shows them. A headless run does nothing.
  void mayShowAtOnce(std::string_view scene);
  // A leaving switch that no tap causes: if busyFlag is clear, set it and start a tracked timer of
  // `delay` ms that runs cleanUp and switches to the target.
  bool advanceStep(eng::Ms delay, std::string_view target);

  // A one-shot timer or a transition whose handle goes into timerList or transitionList. Nothing
  // starts on an inert screen (an empty handle comes back).
  eng::TimerHandle startTimer(eng::Ms delay, std::function<void()> fn);
  eng::TimerHandle startTimer(TimerList& list, eng::Ms delay, std::function<void()> fn);
  eng::TransitionHandle startTransition(eng::Node target, const eng::TweenTo& to, eng::Ms time, eng::Ms delay = 0,
                                        std::function<void()> done = {});

  // Plays a sound once (or for ever) on behalf of this scene's screen; `done` runs at its end.
  eng::PlayHandle playSound(const std::string& path, bool loopForever = false, eng::SoundDone done = {});

  // Read access for helpers and tests.
  eng::Group view() const { return view_; }
  eng::Group content() const { return contentGroup; }
  bool busy() const { return busyFlag; }
  const TimerList& timers() const { return timerList; }
  const TransitionList& transitions() const { return transitionList; }

 protected:
  // Builds the visit's content, lowest layer first, into contentGroup (show "will").
  virtual void build(eng::Group view) = 0;
  // The value of idleFlag at show "will".
  virtual bool idleAtShow() const { return true; }
  // cleanUp's second step: the scene's physics world, if it has one. By default the engine's world
  // stops when this screen started it.
  virtual void stopWorld();
  // Cancels every tracked list, first to last: timerList, then transitionList. A scene with further
  // lists (the games' clock) cancels them here in its own order.
  virtual void cancelLists();

  // Helpers for cancelLists overrides: cancel every handle first to last and empty the list.
  static void cancelAll(TimerList& list);
  static void cancelAll(TransitionList& list);

  // An object that cleanUp removes before the contentGroup, in the order added.
  void addExtra(eng::Node extra);
  // A further group of the scene, in its view above what is there; removed by cleanUp as an extra.
  eng::Group extraGroup();

  // Clears the screen in the middle of a visit and goes on with a fresh one: runs cleanUp (the old
  // screen's pending callbacks are dropped), then starts a new screen whose owner is current for
  // the rest of the running handler. busyFlag and idleFlag are kept; the contentGroup is gone, so
  // the next screen is built into extra groups.
  void clearScreen();

  // Runs cleanUp, then switches to the target scene, or hides the overlay.
  void leave(const std::string& target, bool hideOverlay = false);

  // Per-visit state, reset at show "will".
  eng::Group contentGroup;
  TimerList timerList;
  TransitionList transitionList;
  bool busyFlag = false;
  bool idleFlag = true;

 private:
  friend void addScene(eng::SceneManager&, const std::string&, std::function<std::unique_ptr<SceneBase>()>);
  void beginScreen();
  // Keeps the pictures of the shared sheets the scene names decoded while it lives.
  void holdShared();
  void release(eng::Phase phase);

  std::string name_;
  SceneRelease release_;
  eng::Group view_;
  std::vector<eng::Node> extras_;
  std::shared_ptr<eng::Owner> screen_;
  std::shared_ptr<eng::Owner> sharedHeld_;
};

using SceneFactory = std::function<std::unique_ptr<SceneBase>()>;

// Adds the scene of that name to a scene manager, under its identifier.
void addScene(eng::SceneManager& manager, const std::string& name, SceneFactory factory);

// The registry of every scene of the app: each scene source registers its factory by name with
// the pictures its build shows, e.g.
//   static const bool registered = app::registerScene("splash", [] { return std::make_unique<Splash>(); },
//                                                     app::ScenePictures{{"splash_logo.png", "ormelologo.png"}, {}});
// A scene whose pictures follow the settings (the chosen child, the game level) gives a function
// of the settings instead. What each build shows is checked against its list by a test.
// A second registration of a name replaces the first. Returns true.
bool registerScene(const std::string& name, SceneFactory factory, PicturesOf pictures);
// The same for a scene whose pictures do not depend on the settings.
bool registerScene(const std::string& name, SceneFactory factory, ScenePictures pictures);
std::vector<std::string> registeredScenes();
// Adds every registered scene to the engine's scene manager and makes trace names leave out the
// scene prefix.
void installScenes();

// The tap listener of a leaving button: clickThenGo with the click sound to the target; the tap is
// always reported handled.
eng::TapListener leavingTap(SceneBase& scene, std::string target, std::string clickSound = "click.mp3");
// The tap listener of a button that leaves without a click: leaveAtOnce to the target, which the
// scene readies when the listener is made (mayShowAtOnce); the tap is always reported handled.
eng::TapListener leavingAtOnceTap(SceneBase& scene, std::string target);

// An intro card: a title over "background.jpg" that takes no input, waits `delay` ms and then plays
// its narration (a resource path such as data.selectSounds + "how_5_intro.mp3"; none when empty)
// and, when that ends, or at once when there is none, runs cleanUp and switches to the next scene.
struct IntroCardSpec {
  eng::Ms delay = 0;
  std::string narration;
  std::string next;
  // Builds the title pictures into the content group, above the background.
  std::function<void(eng::Group content)> title;
};

class IntroCard : public SceneBase {
 public:
  explicit IntroCard(IntroCardSpec card) : card_(std::move(card)) {}

 protected:
  void build(eng::Group view) override;

 private:
  IntroCardSpec card_;
};

// A picture stretched to width x height, centred on the screen, in `parent`.
eng::Picture centredPicture(eng::Group parent, const std::string& path, float width, float height);

// Makes an object swallow every tap, and also every touch unless told otherwise, so that nothing
// beneath it reacts. Returns the object.
enum class Swallow { tapsAndTouches, tapsOnly };
eng::Node inputBlocker(eng::Node object, Swallow swallow = Swallow::tapsAndTouches);

}  // namespace app
