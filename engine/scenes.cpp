/*
 * Loads scenes from registered factories, keeps them by identifier and moves them on and off the
 * screen. Switches and overlay changes only join a queue, which the event loop drains one request
 * at a time, so none starts inside another. A drained request uses load to build a missing scene
 * with its hidden view, and deliver to run a handler under that scene's owner. Handlers may remove
 * scenes, so entries are looked up again by identifier after a handler has run.
 */
#include "scenes.h"

namespace eng {

SceneManager::~SceneManager() {
  // Scenes go first: their destructors may still reach the display.
  for (auto& [id, s] : scenes_) s.scene.reset();
  scenes_.clear();
}

void SceneManager::add(const std::string& id, Factory factory) { factories_[id] = std::move(factory); }

std::string SceneManager::displayName(const std::string& id) const {
  if (!prefix_.empty() && id.rfind(prefix_, 0) == 0) return id.substr(prefix_.size());
  return id;
}

std::vector<std::string> SceneManager::loadedScenes() const {
  std::vector<std::string> out;
  for (auto& [id, s] : scenes_) out.push_back(id);
  return out;
}

Group SceneManager::viewOf(const std::string& id) const {
  auto it = scenes_.find(id);
  return it == scenes_.end() ? Group() : it->second.view;
}

// Requests run after the current handler; a request made while one runs waits its turn.
void SceneManager::enqueue(std::function<void()> request) {
  pending_.push_back(std::move(request));
  // While a drain runs, its loop picks up the new request. Requests made before the drain each
  // defer one, and the later drains find the queue empty.
  if (busy_) return;
  loop_.defer([this] {
    if (busy_) return;
    busy_ = true;
    while (!pending_.empty()) {
      // Taken out before it runs, because a handler may add to pending_ and move its storage.
      auto next = std::move(pending_.front());
      pending_.erase(pending_.begin());
      next();
    }
    busy_ = false;
  });
}

void SceneManager::switchTo(const std::string& id) {
  enqueue([this, id] { doSwitch(id); });
}

void SceneManager::showOverlay(const std::string& id) {
  enqueue([this, id] { doShowOverlay(id); });
}

void SceneManager::hideOverlay() {
  enqueue([this] { doHideOverlay(); });
}

SceneManager::Loaded* SceneManager::load(const std::string& id) {
  auto it = scenes_.find(id);
  if (it != scenes_.end()) return &it->second;
  auto f = factories_.find(id);
  if (f == factories_.end()) {
    if (error_) error_("no scene named " + displayName(id));
    return nullptr;
  }
  Loaded l;
  l.owner = std::make_shared<Owner>(id);
  {
    // Callbacks registered by the scene's constructor belong to its owner too, and are dropped
    // with it.
    EventLoop::OwnerScope scope(loop_, l.owner);
    l.scene = f->second();
  }
  l.view = display_.group(display_.sceneLayer());
  l.view.setVisible(false);
  // Map entries stay put when others are added, so the pointer holds until this scene is
  // destroyed.
  return &scenes_.emplace(id, std::move(l)).first->second;
}

void SceneManager::deliver(const std::string& id, bool show, Phase phase) {
  auto it = scenes_.find(id);
  if (it == scenes_.end() || it->second.removeRequested) return;
  Loaded& l = it->second;
  if (observer_ && phase == Phase::Will) observer_(show ? "show" : "hide", displayName(id));
  std::string savedHide = inHide_;
  // While this is set, remove() of the same scene only leaves a flag, which is acted on below.
  if (!show) inHide_ = id;
  {
    EventLoop::OwnerScope scope(loop_, l.owner);
    // A copy, because a show handler that removes its own scene erases the entry `l` refers to.
    Group view = l.view;
    if (show)
      l.scene->show(phase, view);
    else
      l.scene->hide(phase, view);
  }
  inHide_ = savedHide;
  // A scene that removed itself inside its handler goes now that the handler has returned.
  auto again = scenes_.find(id);
  if (again != scenes_.end() && again->second.removeRequested) destroy(id);
}

void SceneManager::destroy(const std::string& id) {
  auto it = scenes_.find(id);
  if (it == scenes_.end()) return;
  Loaded l = std::move(it->second);
  scenes_.erase(it);
  l.owner.reset();  // drops every callback the scene registered
  l.view.remove();
  // The scene object itself may be the one whose handler asked for this; free it after the dispatch.
  auto* raw = l.scene.release();
  loop_.defer([raw] { delete raw; });
  if (current_ == id) current_.clear();
  if (overlay_ == id) overlay_.clear();
}

void SceneManager::remove(const std::string& id) {
  auto it = scenes_.find(id);
  if (it == scenes_.end()) return;
  if (id == inHide_) {
    it->second.removeRequested = true;  // after its handler returns
    return;
  }
  destroy(id);
}

void SceneManager::removeHidden() {
  // During a switch from A to B, A is still current_ and B is target_ while A hides, so an already
  // loaded B is kept. The names are collected first because destroy erases from the map being
  // walked.
  std::vector<std::string> doomed;
  for (auto& [id, l] : scenes_)
    if (id != current_ && id != overlay_ && id != target_ && id != inHide_) doomed.push_back(id);
  for (auto& id : doomed) destroy(id);
}

void SceneManager::doSwitch(const std::string& id) {
  if (!known(id)) {
    if (error_) error_("no scene named " + displayName(id));
    return;
  }
  target_ = id;
  if (!overlay_.empty()) doHideOverlay();
  std::string outgoing = current_;
  // Switching to the current scene skips its hide events, but it still gets show "will" and "did"
  // again, on the same object.
  if (!outgoing.empty() && outgoing != id) {
    deliver(outgoing, false, Phase::Will);
    deliver(outgoing, false, Phase::Did);
    auto it = scenes_.find(outgoing);
    if (it != scenes_.end()) it->second.view.setVisible(false);
  }
  current_.clear();
  Loaded* l = load(id);
  target_.clear();
  if (!l) return;
  current_ = id;
  l->view.setVisible(true);
  deliver(id, true, Phase::Will);
  deliver(id, true, Phase::Did);
}

void SceneManager::doShowOverlay(const std::string& id) {
  if (!known(id)) {
    if (error_) error_("no scene named " + displayName(id));
    return;
  }
  if (!overlay_.empty()) doHideOverlay();
  Loaded* l = load(id);
  if (!l) return;
  overlay_ = id;
  l->view.toFront();
  l->view.setVisible(true);
  deliver(id, true, Phase::Will);
  deliver(id, true, Phase::Did);
}

void SceneManager::doHideOverlay() {
  if (overlay_.empty()) return;
  std::string id = overlay_;
  deliver(id, false, Phase::Will);
  deliver(id, false, Phase::Did);
  auto it = scenes_.find(id);
  if (it != scenes_.end()) it->second.view.setVisible(false);
  if (overlay_ == id) overlay_.clear();
}

}  // namespace eng
