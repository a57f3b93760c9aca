/*
 * Runs the life of a scene from registration to release. Scene sources put a factory and a picture
 * list in the registry, and installScenes hands the factories to the scene manager. At show, a
 * visit gets a fresh owner token, screen_, under which build and the tracked timers, transitions
 * and sounds register their callbacks; cleanUp resets that token, which also makes the scene
 * inert. The ways of leaving share busyFlag, so the first one accepted shuts out the others until
 * the next show, and they ask for the target's pictures early where there is time to decode them.
 */
#include "app/scene.h"

#include <algorithm>
#include <map>

#include "app/sheets.h"

namespace app {

namespace {

struct Registered {
  SceneFactory factory;
  PicturesOf pictures;
};

// A function-local static is built on first use, so scene sources can register from their own
// static initialisers in whatever order those run. std::less<> lets find take a string_view
// without building a string.
std::map<std::string, Registered, std::less<>>& registry() {
  static std::map<std::string, Registered, std::less<>> scenes;
  return scenes;
}

}  // namespace

std::string sceneId(std::string_view name) { return Data::scenePrefix + std::string(name); }

void switchToScene(std::string_view name) {
  prefetchScene(name);
  eng::engine().scenes().switchTo(sceneId(name));
}

namespace {

// What the registered scene of that name shows at its build with these settings; nothing for a
// name not registered.
ScenePictures shownAtBuild(std::string_view name, const Data& settings) {
  auto it = registry().find(name);
  if (it == registry().end() || !it->second.pictures) return {};
  return it->second.pictures(settings);
}

// The images of the shared sheets of those names; a name the table does not hold is an error.
std::vector<std::string> sharedImages(const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    const auto& table = sharedSheetTable();
    auto row = std::find_if(table.begin(), table.end(), [&](const SharedSheetSpec& r) { return name == r.sheet; });
    // An unknown name is reported and skipped, so the remaining sheets are still asked for.
    if (row != table.end())
      paths.push_back(sheetImage(row->descriptor));
    else
      eng::engine().error("a scene's pictures name no shared sheet " + name);
  }
  return paths;
}

std::vector<std::string> picturePaths(const ScenePictures& shown) {
  std::vector<std::string> paths;
  paths.reserve(shown.assets.size() + shown.sheets.size() + shown.shared.size());
  for (const std::string& file : shown.assets) paths.push_back(Data::assets + file);
  for (const std::string& sheet : shown.sheets) paths.push_back(sheetImage(sheet));
  for (std::string& image : sharedImages(shown.shared)) paths.push_back(std::move(image));
  return paths;
}

// Asks for what the build of that scene reads and shows: its pictures, kept until the next switch
// or, with a holder, while the holder lives; and its sheets' descriptors.
void readyScene(std::string_view name, const Data& settings, const std::shared_ptr<eng::Owner>& holder) {
  eng::Engine& e = eng::engine();
  if (!e.decodesAhead()) return;  // nothing to decode ahead: not even the lists are made
  const ScenePictures shown = shownAtBuild(name, settings);
  e.prefetchPictures(picturePaths(shown), holder);
  std::vector<std::string> descriptors;
  for (const std::string& sheet : shown.sheets) descriptors.push_back(sheetDescriptor(sheet));
  if (!descriptors.empty()) e.prefetchSheets(descriptors);
}

}  // namespace

std::vector<std::string> scenePictures(std::string_view name, const Data& settings) {
  return picturePaths(shownAtBuild(name, settings));
}

// With no holder the pictures are kept just until the next switch, which is the one being
// prepared.
void prefetchScene(std::string_view name, const Data& settings) { readyScene(name, settings, nullptr); }

// ---- SceneBase --------------------------------------------------------------------------------

SceneBase::SceneBase(SceneRelease release) : release_(release) {}

SceneBase::~SceneBase() = default;

void SceneBase::beginScreen() { screen_ = std::make_shared<eng::Owner>(id() + " screen"); }

void SceneBase::show(eng::Phase phase, eng::Group view) {
  // Building on the second phase as well would reset the visit and create its content twice.
  if (phase != eng::Phase::Will) return;  // the second phase does nothing
  view_ = view;
  extras_.clear();
  timerList.clear();
  transitionList.clear();
  busyFlag = false;
  idleFlag = idleAtShow();
  // The new token must exist before the OwnerScope below makes it current; callbacks made in build
  // are then dropped when this screen ends.
  beginScreen();
  holdShared();
  // A phaseSplitRelease scene gets an empty contentGroup, so its build has to place objects in the
  // view it is given.
  contentGroup = release_ == SceneRelease::phaseSplitRelease ? eng::Group() : eng::engine().display().group(view);
  eng::EventLoop::OwnerScope scope(eng::engine().loop(), screen_);
  build(view);
}

void SceneBase::holdShared() {
  // The hold is separate from screen_ and cleanUp leaves it alone, so the shared sheets stay
  // decoded through clearScreen.
  sharedHeld_.reset();
  eng::Engine& e = eng::engine();
  if (!e.decodesAhead()) return;
  // Asked for when the switch here was decided; kept from now on while the scene lives, for what
  // it shows later (a game's next turn).
  const std::vector<std::string> images = sharedImages(shownAtBuild(name_, data).shared);
  if (images.empty()) return;
  sharedHeld_ = std::make_shared<eng::Owner>(id() + " shared sheets");
  e.prefetchPictures(images, sharedHeld_);
}

void SceneBase::hide(eng::Phase phase, eng::Group) { release(phase); }

void SceneBase::release(eng::Phase phase) {
  eng::SceneManager& scenes = eng::engine().scenes();
  switch (release_) {
    case SceneRelease::standardRelease:
      // Hide calls this for both phases, so cleanUp can run again here after a leave or an earlier
      // phase; by then the lists and extras are empty and contentGroup is an empty handle.
      cleanUp();
      scenes.removeHidden();
      scenes.remove(id());
      break;
    case SceneRelease::overlayRelease:
      cleanUp();
      scenes.remove(id());
      break;
    case SceneRelease::phaseSplitRelease:
      // Sound and callbacks end at "will", but the objects stay in the view until "did" removes
      // the scene. stopWorld is not called in this form.
      if (phase == eng::Phase::Will) {
        eng::engine().audio().stopAll();
        cancelLists();
        screen_.reset();  // inert from here on
      } else {
        scenes.remove(id());
      }
      break;
  }
}

void SceneBase::cleanUp() {
  eng::engine().audio().stopAll();
  // Has to come before screen_ is reset, since stopWorld uses that token to tell whether the
  // running world belongs to this screen.
  stopWorld();
  cancelLists();
  for (eng::Node& extra : extras_) extra.remove();
  extras_.clear();
  contentGroup.remove();
  contentGroup = eng::Group();
  // Whatever the screen still has pending is dropped from now on.
  screen_.reset();
}

void SceneBase::stopWorld() {
  eng::Physics& world = eng::engine().physics();
  // A world started under another owner is left running.
  if (world.runningFor(screen_.get())) world.stop();
}

void SceneBase::cancelLists() {
  cancelAll(timerList);
  cancelAll(transitionList);
}

void SceneBase::cancelAll(TimerList& list) {
  eng::Timers& timers = eng::engine().timers();
  for (eng::TimerHandle& h : list) {
    // Handles stay in the list after their timers have fired, so this loop also meets finished
    // ones.
    timers.cancel(h);
    h = eng::TimerHandle{};
  }
  list.clear();
}

void SceneBase::cancelAll(TransitionList& list) {
  eng::Transitions& transitions = eng::engine().transitions();
  for (eng::TransitionHandle& h : list) {
    transitions.cancel(h);
    h = eng::TransitionHandle{};
  }
  list.clear();
}

void SceneBase::addExtra(eng::Node extra) { extras_.push_back(extra); }

eng::Group SceneBase::extraGroup() {
  // The group goes into view_, beside contentGroup and not inside it, so it can be made after
  // cleanUp has emptied contentGroup.
  eng::Group g = eng::engine().display().group(view_);
  addExtra(g);
  return g;
}

void SceneBase::clearScreen() {
  // cleanUp leaves the scene inert, and startTimer, startTransition and playSound would do nothing
  // until beginScreen supplies a new token.
  cleanUp();
  beginScreen();
  // The rest of the running handler registers its callbacks for the new screen.
  eng::engine().loop().setCurrentOwner(screen_);
}

eng::TimerHandle SceneBase::startTimer(eng::Ms delay, std::function<void()> fn) {
  return startTimer(timerList, delay, std::move(fn));
}

eng::TimerHandle SceneBase::startTimer(TimerList& list, eng::Ms delay, std::function<void()> fn) {
  // On an inert screen fn is discarded and will not run, so no caller may rely on it for necessary
  // work.
  if (inert()) return eng::TimerHandle{};
  // Ties the callback to this screen even when the call comes from code running under a different
  // owner.
  eng::EventLoop::OwnerScope scope(eng::engine().loop(), screen_);
  eng::TimerHandle h = eng::engine().timers().after(delay, std::move(fn));
  list.push_back(h);
  return h;
}

eng::TransitionHandle SceneBase::startTransition(eng::Node target, const eng::TweenTo& to, eng::Ms time,
                                                 eng::Ms delay, std::function<void()> done) {
  if (inert()) return eng::TransitionHandle{};
  eng::EventLoop::OwnerScope scope(eng::engine().loop(), screen_);
  eng::TransitionHandle h = eng::engine().transitions().to(target, to, time, delay, std::move(done));
  transitionList.push_back(h);
  return h;
}

eng::PlayHandle SceneBase::playSound(const std::string& path, bool loopForever, eng::SoundDone done) {
  // No sound also means no call of done. The leaving methods test inert() first, so they do not
  // set busyFlag and then wait for an end that cannot come.
  if (inert()) return eng::PlayHandle{};
  eng::Audio& audio = eng::engine().audio();
  eng::EventLoop::OwnerScope scope(eng::engine().loop(), screen_);
  // The handle goes into no list; cleanUp ends the sound through stopAll.
  return audio.play(audio.load(path), loopForever, std::move(done));
}

void SceneBase::leave(const std::string& target, bool hideOverlay) {
  // Cleaning up first drops the old screen's pending callbacks before the switch is requested.
  // With hideOverlay the target is ignored.
  cleanUp();
  if (hideOverlay)
    eng::engine().scenes().hideOverlay();
  else
    switchToScene(target);
}

bool SceneBase::clickThenGo(eng::Node tapped, const std::string& clickSound, std::string_view target, Dim dim) {
  if (inert() || busyFlag) return false;
  // Set before the sound starts, so a second tap during the click returns false. cleanUp does not
  // clear it; the next show does.
  busyFlag = true;
  // Asked for now so that decoding can use the length of the click. The target is copied into the
  // callback below because a string_view may not outlive this call.
  prefetchScene(target);
  if (dim == Dim::yes) tapped.setAlpha(0.5f);
  // A click that is stopped or cannot play still ends the leaving, so the scene never hangs in it.
  playSound(Data::sfxSounds + clickSound, false, [this, to = std::string(target)](bool) { leave(to, false); });
  return true;
}

bool SceneBase::clickThenHideOverlay(eng::Node, const std::string& clickSound) {
  if (inert() || busyFlag) return false;
  busyFlag = true;
  playSound(Data::sfxSounds + clickSound, false, [this](bool) { leave({}, true); });
  return true;
}

bool SceneBase::leaveAtOnce(std::string_view target) {
  if (inert() || busyFlag) return false;
  busyFlag = true;
  // The prefetch inside switchToScene has no head start here, which is why mayShowAtOnce asks for
  // the pictures during the build.
  leave(std::string(target), false);
  return true;
}

void SceneBase::mayShowAtOnce(std::string_view scene) {
  eng::Engine& e = eng::engine();
  if (inert() || !e.decodesAhead()) return;
  // Once the handler has returned: the pictures of the objects it made are asked for first.
  e.loop().defer([visit = std::weak_ptr<eng::Owner>(screen_), to = std::string(scene)] {
    // The weak pointer keeps the deferred call from prolonging the visit: if cleanUp has run
    // meanwhile, lock gives null and nothing is asked for. The settings are read at this moment,
    // not when mayShowAtOnce was called.
    if (std::shared_ptr<eng::Owner> holder = visit.lock()) readyScene(to, data, holder);
  });
}

bool SceneBase::advanceStep(eng::Ms delay, std::string_view target) {
  if (inert() || busyFlag) return false;
  // Taps are refused during the whole wait: after advanceStep(2000, "menu"), a clickThenGo at 500
  // ms returns false. The timer is tracked, so hiding the scene earlier cancels the step.
  busyFlag = true;
  prefetchScene(target);
  startTimer(delay, [this, to = std::string(target)] { leave(to, false); });
  return true;
}

// ---- registry ---------------------------------------------------------------------------------

void addScene(eng::SceneManager& manager, const std::string& name, SceneFactory factory) {
  manager.setNamePrefix(Data::scenePrefix);
  manager.add(sceneId(name), [name, factory = std::move(factory)]() -> std::unique_ptr<eng::Scene> {
    std::unique_ptr<SceneBase> scene = factory();
    // The name arrives after construction, so name() is empty and id() is just the prefix inside a
    // scene's constructor.
    if (scene) scene->name_ = name;
    return scene;
  });
}

bool registerScene(const std::string& name, SceneFactory factory, PicturesOf pictures) {
  registry()[name] = Registered{std::move(factory), std::move(pictures)};
  return true;
}

bool registerScene(const std::string& name, SceneFactory factory, ScenePictures pictures) {
  // Wraps the fixed list in a function that ignores the settings, so the registry stores one form.
  return registerScene(name, std::move(factory), [pictures = std::move(pictures)](const Data&) { return pictures; });
}

std::vector<std::string> registeredScenes() {
  std::vector<std::string> names;
  // The map yields names in sorted order, "menu" before "splash", whatever the order of
  // registration.
  for (const auto& [name, scene] : registry()) names.push_back(name);
  return names;
}

void installScenes() {
  eng::SceneManager& manager = eng::engine().scenes();
  manager.setNamePrefix(Data::scenePrefix);
  for (const auto& [name, scene] : registry()) addScene(manager, name, scene.factory);
}

eng::TapListener leavingTap(SceneBase& scene, std::string target, std::string clickSound) {
  // The scene is captured by reference, so the listener must not be called once the scene is
  // destroyed.
  return [&scene, target = std::move(target), clickSound = std::move(clickSound)](eng::Node tapped,
                                                                                  const eng::TapEvent&) {
    scene.clickThenGo(tapped, clickSound, target);
    return true;
  };
}

eng::TapListener leavingAtOnceTap(SceneBase& scene, std::string target) {
  // Make the listener during a visit, as in build: before the first show the scene is inert and
  // this request does nothing.
  scene.mayShowAtOnce(target);
  return [&scene, target = std::move(target)](eng::Node, const eng::TapEvent&) {
    scene.leaveAtOnce(target);
    return true;
  };
}

// ---- intro card, pictures, blockers -----------------------------------------------------------

void IntroCard::build(eng::Group) {
  if (!card_.narration.empty()) eng::engine().audio().load(card_.narration);
  // BW x BH includes the letterbox margins, so the background covers the whole screen and not just
  // the content area.
  centredPicture(contentGroup, Data::assets + "background.jpg", BW, BH);
  if (card_.title) card_.title(contentGroup);
  // The card goes on by itself: its next scene is decided from the start.
  prefetchScene(card_.next);
  // With a delay of 1000 and no narration the card leaves at 1000 ms; with a 3 second narration it
  // leaves at about 4000 ms. The sound's result flag is ignored, so the card goes on whichever way
  // playing ended.
  startTimer(card_.delay, [this] {
    if (card_.narration.empty()) {
      leave(card_.next, false);
      return;
    }
    playSound(card_.narration, false, [this](bool) { leave(card_.next, false); });
  });
}

eng::Picture centredPicture(eng::Group parent, const std::string& path, float width, float height) {
  eng::Picture p = eng::engine().display().picture(parent, path, width, height);
  p.setPosition(centerX, centerY);
  return p;
}

eng::Node inputBlocker(eng::Node object, Swallow swallow) {
  object.onTap([](eng::Node, const eng::TapEvent&) { return true; });
  // With tapsOnly no touch listener is attached, so the object does not hold back touches.
  if (swallow == Swallow::tapsAndTouches) object.onTouch([](eng::Node, const eng::TouchEvent&) { return true; });
  return object;
}

}  // namespace app
