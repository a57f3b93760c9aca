/*
 * Loads sounds by path, plays them through an `AudioBackend` and reports how each play ended.
 * Loading gives a path one lasting id, while its samples may be released and decoded again under
 * that id. A play stays in `plays_` from a successful start until `complete` removes it and runs
 * its callback. With a realtime backend `poll` learns of natural ends; otherwise an event on the
 * loop's clock stands in for them. Decoding may finish later, and then either `poll` or a call for
 * the length settles it.
 */
#include "audio.h"

namespace eng {

Audio::Audio(EventLoop& loop, std::unique_ptr<AudioBackend> backend, std::string resourcesDir)
    : loop_(loop), backend_(std::move(backend)), resources_(std::move(resourcesDir)) {}

// Plays still running are silenced without their callbacks being called.
Audio::~Audio() {
  for (auto& [id, p] : plays_) backend_->stop(id);
  plays_.clear();
}

// Records who needs the samples. A load made with no current owner pins the sound, and
// `releaseUnused` then passes it over.
void Audio::claim(SoundInfo& info) {
  const auto& owner = loop_.currentOwner();
  if (!owner) {
    info.keep = true;
    return;
  }
  // Compares ownership rather than locking, so the same owner is listed once and expired entries
  // do no harm.
  for (const auto& o : info.owners)
    if (!o.owner_before(owner) && !owner.owner_before(o)) return;
  info.owners.push_back(owner);
}

Sound Audio::load(const std::string& path) {
  auto it = byPath_.find(path);
  if (it != byPath_.end()) {
    int id = it->second;
    SoundInfo& info = sounds_[std::size_t(id)];
    // A path that failed its first load is remembered as failed and is not tried again.
    if (!info.ok) return Sound{};
    // Released samples are decoded again under the old id. If that fails at once, `ok` stays true,
    // so a later load tries again.
    if (!info.resident) {
      auto len = decode(id, path);
      if (!len) return Sound{};
      info.resident = true;
      if (*len == AudioBackend::kDecoding) info.decoding = true;
    }
    claim(info);
    return Sound{id};
  }
  int id = int(sounds_.size());
  SoundInfo info;
  info.path = path;
  auto len = decode(id, path);
  info.ok = len.has_value();
  info.resident = info.ok;
  // A failed load holds no value and so never equals `kDecoding`. The length stays 0 until
  // `settle` stores the real one.
  info.decoding = len == AudioBackend::kDecoding;
  info.length = info.decoding ? 0 : len.value_or(0);
  if (info.ok) claim(info);
  sounds_.push_back(info);
  byPath_[path] = id;
  return Sound{info.ok ? id : 0};
}

std::optional<Ms> Audio::decode(int id, const std::string& path) {
  std::string error;
  auto len = backend_->load(id, resources_ + "/" + path, error);
  if (!len && observer_.error) observer_.error("cannot load sound " + path + ": " + error);
  return len;
}

void Audio::settle(const AudioBackend::Decoded& d) {
  SoundInfo* found = find(d.sound);
  // A result for a sound no longer decoding is ignored, so it takes effect once even if delivered
  // twice.
  if (!found || !found->decoding) return;
  SoundInfo& info = *found;
  info.decoding = false;
  if (d.length) {
    info.length = *d.length;
    return;
  }
  if (observer_.error) observer_.error("cannot load sound " + info.path + ": " + d.error);
  info.ok = false;
  info.resident = false;
  info.owners.clear();
  // Its plays were never heard: each is reported, not finished, once the current handler has
  // returned.
  EventLoop::OwnerScope scope(loop_, nullptr);
  for (auto& [id, p] : plays_) {
    if (p.sound != d.sound || p.stopped) continue;
    p.stopped = true;
    backend_->stop(id);
    int play = id;
    p.endEvent = loop_.after(0, [this, play] { complete(play, false); });
  }
}

// Frees samples that no play, pin or living owner holds. Paused plays count as use, as do stopped
// ones until `complete` erases them. Path and length are kept.
void Audio::releaseUnused() {
  // A backend that only tells lengths (it plays nothing) keeps no samples.
  if (!backend_->realtime()) return;
  std::vector<bool> inUse(sounds_.size(), false);
  for (const auto& [id, p] : plays_) inUse[std::size_t(p.sound)] = true;
  for (std::size_t id = 1; id < sounds_.size(); ++id) {
    SoundInfo& info = sounds_[id];
    if (!info.resident || info.keep || inUse[id]) continue;
    std::erase_if(info.owners, [](const std::weak_ptr<Owner>& o) { return o.expired(); });
    if (!info.owners.empty()) continue;
    backend_->unload(int(id));
    info.resident = false;
  }
}

int Audio::residentSounds() const {
  int n = 0;
  for (const auto& s : sounds_) n += s.resident ? 1 : 0;
  return n;
}

Ms Audio::length(Sound s) {
  SoundInfo* info = find(s.id);
  if (!info) return 0;
  // Blocks until the backend has the result, since the length isn't known before then.
  if (info->decoding) settle(backend_->waitDecoded(s.id));
  return info->length;
}

bool Audio::decoding(Sound s) const {
  const SoundInfo* info = find(s.id);
  return info && info->decoding;
}

Ms Audio::length(const std::string& path) { return length(load(path)); }

const std::string& Audio::path(Sound s) const {
  static const std::string none;
  const SoundInfo* info = find(s.id);
  return info ? info->path : none;
}

void Audio::failLater(SoundDone done) {
  if (!done) return;
  // Reported on the next turn, never inside the caller's own handler; like any callback it is
  // dropped when its owner is gone.
  loop_.after(0, [done = std::move(done)] { done(false); });
}

PlayHandle Audio::play(Sound sound, bool loopForever, SoundDone done) {
  const SoundInfo* found = find(sound.id);
  if (!found || !found->ok) {
    if (observer_.error) observer_.error("cannot play a sound that did not load");
    failLater(std::move(done));
    return PlayHandle{};
  }
  const SoundInfo& info = *found;
  int id = nextPlay_++;
  if (observer_.play) observer_.play(info.path, loopForever);
  if (!backend_->start(id, sound.id, loopForever)) {
    if (observer_.error) observer_.error("cannot play sound " + info.path);
    failLater(std::move(done));
    return PlayHandle{};
  }
  PlayInfo p;
  p.sound = sound.id;
  p.loop = loopForever;
  p.done = Callback<void(bool)>(loop_, std::move(done));
  if (!backend_->realtime() && !loopForever) {
    // A sound of 1500 ms started at 2000 ends at 3500. The event is made with no owner, so the
    // play is still completed when the caller's owner has gone; `done` was wrapped earlier,
    // outside this scope.
    p.endsAt = loop_.now() + length(sound);
    EventLoop::OwnerScope scope(loop_, nullptr);
    p.endEvent = loop_.at(p.endsAt, [this, id] { complete(id, true); });
  }
  plays_.emplace(id, std::move(p));
  return PlayHandle{id};
}

// The entry leaves the map before the callback runs, so the callback may start or stop sounds
// freely. A second call for the same play finds nothing and returns.
void Audio::complete(int play, bool naturally) {
  auto it = plays_.find(play);
  if (it == plays_.end()) return;
  PlayInfo p = std::move(it->second);
  plays_.erase(it);
  if (p.endEvent) loop_.cancel(p.endEvent);
  if (naturally && observer_.end) observer_.end(sounds_[std::size_t(p.sound)].path);
  p.done(naturally);
}

void Audio::pause(PlayHandle h) {
  auto it = plays_.find(h.id);
  if (it == plays_.end() || it->second.paused || it->second.stopped) return;
  PlayInfo& p = it->second;
  p.paused = true;
  backend_->pause(h.id);
  if (observer_.pause) observer_.pause(sounds_[std::size_t(p.sound)].path, true);
  if (p.endEvent) {
    loop_.cancel(p.endEvent);
    p.endEvent = 0;
    // Paused at 2600 with its end due at 3500, a play has 900 ms left; resumed at 5000, it ends at
    // 5900.
    p.remaining = p.endsAt - loop_.now();
  }
}

void Audio::resume(PlayHandle h) {
  auto it = plays_.find(h.id);
  if (it == plays_.end() || !it->second.paused || it->second.stopped) return;
  PlayInfo& p = it->second;
  p.paused = false;
  backend_->resume(h.id);
  if (observer_.pause) observer_.pause(sounds_[std::size_t(p.sound)].path, false);
  if (!backend_->realtime() && !p.loop) {
    p.endsAt = loop_.now() + p.remaining;
    int id = h.id;
    EventLoop::OwnerScope scope(loop_, nullptr);
    p.endEvent = loop_.at(p.endsAt, [this, id] { complete(id, true); });
  }
}

void Audio::stopAll() {
  if (observer_.stopAll) observer_.stopAll();
  EventLoop::OwnerScope scope(loop_, nullptr);
  for (auto& [id, p] : plays_) {
    if (p.stopped) continue;
    p.stopped = true;
    backend_->stop(id);
    // The natural end is cancelled first, so a stopped play isn't also reported as finished.
    if (p.endEvent) loop_.cancel(p.endEvent);
    // Reported, not finished, once the current handler has returned.
    int play = id;
    p.endEvent = loop_.after(0, [this, play] { complete(play, false); });
  }
}

bool Audio::playing(PlayHandle h) const {
  auto it = plays_.find(h.id);
  return it != plays_.end() && !it->second.paused && !it->second.stopped;
}

bool Audio::paused(PlayHandle h) const {
  auto it = plays_.find(h.id);
  return it != plays_.end() && it->second.paused && !it->second.stopped;
}

void Audio::poll() {
  std::vector<AudioBackend::Decoded> decoded;
  backend_->decoded(decoded);
  if (!decoded.empty())
    loop_.dispatch([&] {
      // Settled before the finished plays are read: a failed decode marks its plays stopped, and
      // the loop below then skips them.
      for (const AudioBackend::Decoded& d : decoded) settle(d);
    });
  if (!backend_->realtime()) return;
  std::vector<int> done;
  backend_->finished(done);
  for (int id : done) {
    // Looked up afresh for each id, because an earlier completion's callback may have changed the
    // map.
    auto it = plays_.find(id);
    if (it == plays_.end() || it->second.stopped) continue;  // stopped: reported already
    loop_.dispatch([&] { complete(id, true); });
  }
}

}  // namespace eng
