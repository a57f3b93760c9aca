// Scenes: named screens shown one at a time, with optional overlays above the current one.
//
// A switch runs, in order: the outgoing scene's hide "will", its hide "did", then the incoming
// scene is loaded (made afresh when it is not loaded) and gets show "will" and show "did". A
// scene that asks for its own removal during a hide phase gets no further event. Switches asked
// for inside a handler run when that handler returns. Every callback a scene registers while one
// of its handlers runs is dropped once the scene is removed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "loop.h"

namespace eng {

enum class Phase { Will, Did };

class Scene {
 public:
  virtual ~Scene() = default;
  virtual void show(Phase phase, Group view) = 0;
  virtual void hide(Phase phase, Group view) = 0;
};

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<Scene>()>;
  using Observer = std::function<void(const std::string& event, const std::string& name)>;

  SceneManager(EventLoop& loop, Display& display) : loop_(loop), display_(display) {}
  ~SceneManager();

  void add(const std::string& id, Factory factory);
  bool known(const std::string& id) const { return factories_.count(id) != 0; }

  // Switches to the scene; an unknown identifier is reported and changes nothing.
  void switchTo(const std::string& id);
  // Shows a scene above the current one; the one beneath gets no event.
  void showOverlay(const std::string& id);
  // Hides the overlay (its hide "will", then "did" unless it removed itself).
  void hideOverlay();
  // Unloads a scene with its view. Removing a scene that is not loaded does nothing.
  void remove(const std::string& id);
  // Unloads every loaded scene that is neither on screen nor being switched to.
  void removeHidden();

  const std::string& current() const { return current_; }
  const std::string& overlay() const { return overlay_; }
  bool loaded(const std::string& id) const { return scenes_.count(id) != 0; }
  std::vector<std::string> loadedScenes() const;
  Group viewOf(const std::string& id) const;

  // Trace names leave this prefix out of identifiers.
  void setNamePrefix(std::string prefix) { prefix_ = std::move(prefix); }
  std::string displayName(const std::string& id) const;
  void setObserver(Observer fn) { observer_ = std::move(fn); }
  void setErrorSink(std::function<void(const std::string&)> fn) { error_ = std::move(fn); }

 private:
  struct Loaded {
    std::unique_ptr<Scene> scene;
    std::shared_ptr<Owner> owner;
    Group view;
    bool removeRequested = false;
  };
  void enqueue(std::function<void()> request);
  void doSwitch(const std::string& id);
  void doShowOverlay(const std::string& id);
  void doHideOverlay();
  Loaded* load(const std::string& id);
  void destroy(const std::string& id);
  void deliver(const std::string& id, bool show, Phase phase);

  EventLoop& loop_;
  Display& display_;
  std::map<std::string, Factory> factories_;
  std::map<std::string, Loaded> scenes_;
  std::string current_;
  std::string overlay_;
  std::string target_;   // the scene being switched to
  std::string inHide_;   // the scene whose hide handler runs
  std::vector<std::function<void()>> pending_;
  bool busy_ = false;
  std::string prefix_;
  Observer observer_;
  std::function<void(const std::string&)> error_;
};

}  // namespace eng
