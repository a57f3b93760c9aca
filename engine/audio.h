// Sounds: load once, play once or looping for ever, many voices at once.
//
// Each play reports its completion exactly once: at its natural end with `completed` true, or,
// when stopped by stopAll() or when it could not be played at all, with `completed` false after
// the current handler returns. A looping play completes only when stopped.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callback.h"
#include "loop.h"

namespace eng {

struct Sound {
  int id = 0;  // 0: could not be loaded
  explicit operator bool() const { return id != 0; }
};

struct PlayHandle {
  int id = 0;
  explicit operator bool() const { return id != 0; }
};

using SoundDone = std::function<void(bool completed)>;

// What a sound device does. A real-time backend reports when each play finishes; a backend
// that is not real-time only tells lengths, and the clock decides when plays end.
class AudioBackend {
 public:
  // load(): the file is being decoded on another thread; its outcome comes from decoded().
  static constexpr Ms kDecoding = -1;
  // The outcome of a decoding on another thread: the length in ms, or nullopt with the reason.
  struct Decoded {
    int sound = 0;
    std::optional<Ms> length;
    std::string error;
  };

  virtual ~AudioBackend() = default;
  virtual bool realtime() const = 0;
  // Decodes the file; returns its length in ms, or nullopt with a reason. A real-time backend
  // may instead start decoding it on another thread and return kDecoding at once: plays of the
  // sound can start meanwhile, and are heard from when it is decoded.
  virtual std::optional<Ms> load(int sound, const std::string& file, std::string& error) = 0;
  // The decodings on another thread that ended since the last call, each reported once.
  virtual void decoded(std::vector<Decoded>& /*done*/) {}
  // Waits for the decoding of that sound on another thread to end and gives its outcome, which
  // decoded() then does not report.
  virtual Decoded waitDecoded(int sound) { return Decoded{sound, std::nullopt, "it is not being decoded"}; }
  // Frees what load() kept of the sound (a decoding still running keeps nothing, though its
  // outcome is still reported); it is loaded again before its next play.
  virtual void unload(int /*sound*/) {}
  virtual bool start(int play, int sound, bool loop) = 0;
  virtual void pause(int play) = 0;
  virtual void resume(int play) = 0;
  virtual void stop(int play) = 0;
  // Real-time backends: plays that finished by themselves since the last call.
  virtual void finished(std::vector<int>& plays) = 0;
  // Called once per dispatch turn, so that commands given in one handler take effect together.
  virtual void flush() {}
};

class Audio {
 public:
  struct Observer {
    std::function<void(const std::string& path, bool loop)> play;
    std::function<void(const std::string& path)> end;
    std::function<void()> stopAll;
    std::function<void(const std::string& path, bool paused)> pause;  // a pause, or a resume
    std::function<void(const std::string&)> error;
  };

  Audio(EventLoop& loop, std::unique_ptr<AudioBackend> backend, std::string resourcesDir);
  ~Audio();

  // Loads a sound by its resource path. A file that cannot be loaded is reported once. The
  // decoded samples belong to the owners that loaded the sound (the scenes, while their handlers
  // run); once every such owner is gone and nothing plays it, releaseUnused() frees them, and a
  // later load decodes it again. A sound loaded with no owner current is kept for the run.
  //
  // A backend that decodes on another thread (the desktop's) returns from load() at once: a play
  // of a sound still being decoded is heard from when its decoding ends, and completes once as
  // any play does. A file that turns out not to load is reported then, once, and its plays
  // complete with `completed` false; later loads of it give an empty sound.
  Sound load(const std::string& path);
  void releaseUnused();
  // Sounds whose decoded samples are held now.
  int residentSounds() const;
  PlayHandle play(Sound sound, bool loopForever = false, SoundDone done = {});
  void pause(PlayHandle h);
  void resume(PlayHandle h);
  // Stops every playing and paused sound.
  void stopAll();

  bool playing(PlayHandle h) const;
  bool paused(PlayHandle h) const;
  int activePlays() const { return int(plays_.size()); }
  // Decoded length in ms of a loaded sound (0 for one that could not be loaded); waits for a
  // decoding on another thread to end.
  Ms length(Sound s);
  Ms length(const std::string& path);
  // Whether a sound is being decoded on another thread (its outcome not yet taken in).
  bool decoding(Sound s) const;
  const std::string& path(Sound s) const;

  void setObserver(Observer o) { observer_ = std::move(o); }
  // Takes in the decodings that ended and, real-time backends, collects finished plays (called
  // from the main loop).
  void poll();
  void flush() { backend_->flush(); }

 private:
  struct SoundInfo {
    std::string path;
    Ms length = 0;
    bool ok = false;
    bool resident = false;  // the backend holds its samples
    bool decoding = false;  // being decoded on another thread: its length is not known yet
    bool keep = false;      // loaded with no owner: kept for the run
    std::vector<std::weak_ptr<Owner>> owners;
  };
  void claim(SoundInfo& info);
  // Has the backend decode a sound file; a failure is reported.
  std::optional<Ms> decode(int id, const std::string& path);
  // Takes in the outcome of a decoding on another thread.
  void settle(const AudioBackend::Decoded& d);
  // The sound of that id; nullptr for none (0, or an id never given out).
  SoundInfo* find(int id) { return id > 0 && id < int(sounds_.size()) ? &sounds_[std::size_t(id)] : nullptr; }
  const SoundInfo* find(int id) const { return const_cast<Audio*>(this)->find(id); }
  struct PlayInfo {
    int sound = 0;
    bool loop = false;
    bool paused = false;
    bool stopped = false;
    Ms endsAt = 0;      // not real-time: when the play ends
    Ms remaining = 0;   // not real-time, while paused
    EventId endEvent = 0;
    Callback<void(bool)> done;
  };
  void complete(int play, bool naturally);
  void failLater(SoundDone done);

  EventLoop& loop_;
  std::unique_ptr<AudioBackend> backend_;
  std::string resources_;
  std::map<std::string, int> byPath_;
  std::vector<SoundInfo> sounds_{SoundInfo{}};
  std::map<int, PlayInfo> plays_;
  int nextPlay_ = 1;
  Observer observer_;
};

// A backend with no device: it decodes files for their lengths and plays nothing.
std::unique_ptr<AudioBackend> makeSilentAudio();
// SDL_mixer playback on SDL's audio driver of that name (nullptr: the system's); nullptr when
// no audio device can be opened. Sounds are decoded on a thread of its own.
std::unique_ptr<AudioBackend> makeMixerAudio(std::string& error, const char* driver = nullptr);

}  // namespace eng
