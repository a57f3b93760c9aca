// Audio backends on SDL_mixer: real playback, and a silent one that only decodes for lengths.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <filesystem>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "../audio.h"

namespace eng {

namespace {

bool openMixer(const char* driver, std::string& error) {
  if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void closeMixer() {
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Decodes a whole sound file. A file too short to hold any sound is refused before the mixer
// sees it (the mixer leaks on such files).
Mix_Chunk* loadChunk(const std::string& file, std::string& error) {
  constexpr std::uintmax_t kShortest = 13;
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size < kShortest) {
    error = "the file holds " + std::to_string(size) + " bytes, too few for a sound";
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) error = Mix_GetError();
  return chunk;
}

Ms chunkLength(const Mix_Chunk* chunk) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
  int bytes = SDL_AUDIO_BITSIZE(format) / 8;
  double frames = double(chunk->alen) / double(bytes * channels);
  return Ms(std::llround(frames * 1000.0 / freq));
}

// Decodes for lengths, plays nothing: the clock times every play.
class SilentAudio final : public AudioBackend {
 public:
  SilentAudio() { open_ = openMixer("dummy", openError_); }
  ~SilentAudio() override {
    if (open_) closeMixer();
  }
  bool realtime() const override { return false; }
  std::optional<Ms> load(int, const std::string& file, std::string& error) override {
    if (!open_) {
      error = "no decoder: " + openError_;
      return std::nullopt;
    }
    Mix_Chunk* chunk = loadChunk(file, error);
    if (!chunk) return std::nullopt;
    Ms len = chunkLength(chunk);
    Mix_FreeChunk(chunk);
    return len;
  }
  bool start(int, int, bool) override { return true; }
  void pause(int) override {}
  void resume(int) override {}
  void stop(int) override {}
  void finished(std::vector<int>&) override {}

 private:
  bool open_ = false;
  std::string openError_;
};

// Playback on mixer channels. The mixer reports a finished channel on its own thread; the
// report is queued with the channel's generation and picked up on the main loop, so a stale
// report for a channel that was given to a later play never ends that play.
class MixerAudio final : public AudioBackend {
 public:
  static constexpr int kChannels = 64;

  bool open(std::string& error) {
    if (!openMixer(nullptr, error)) return false;
    Mix_AllocateChannels(kChannels);
    instance_ = this;
    Mix_ChannelFinished(&MixerAudio::onFinished);
    open_ = true;
    return true;
  }
  // A mixer that did not open has nothing to halt or close.
  ~MixerAudio() override {
    if (!open_) return;
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    instance_ = nullptr;
    for (auto& [id, c] : chunks_) Mix_FreeChunk(c);
    closeMixer();
  }
  bool realtime() const override { return true; }

  std::optional<Ms> load(int sound, const std::string& file, std::string& error) override {
    Mix_Chunk* chunk = loadChunk(file, error);
    if (!chunk) return std::nullopt;
    if (auto old = chunks_.find(sound); old != chunks_.end()) Mix_FreeChunk(old->second);
    chunks_[sound] = chunk;
    return chunkLength(chunk);
  }

  void unload(int sound) override {
    auto it = chunks_.find(sound);
    if (it == chunks_.end()) return;
    // The caller unloads only sounds that nothing plays; a voice still on it is halted first.
    for (int c = 0; c < kChannels; ++c)
      if (Mix_GetChunk(c) == it->second && Mix_Playing(c)) Mix_HaltChannel(c);
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
  }

  bool start(int play, int sound, bool loop) override {
    if (!chunks_.count(sound)) return false;
    // Started at the next flush, so that a pause given in the same handler is never heard.
    pending_[play] = Pending{sound, loop, false};
    return true;
  }

  void pause(int play) override {
    if (auto it = pending_.find(play); it != pending_.end()) {
      it->second.paused = true;
      return;
    }
    if (auto c = channelOf(play); c >= 0) Mix_Pause(c);
  }

  void resume(int play) override {
    if (auto it = pending_.find(play); it != pending_.end()) {
      it->second.paused = false;
      return;
    }
    if (auto c = channelOf(play); c >= 0) Mix_Resume(c);
  }

  void stop(int play) override {
    if (pending_.erase(play)) return;
    if (auto c = channelOf(play); c >= 0) Mix_HaltChannel(c);
  }

  void flush() override {
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->second.paused) {
        ++it;
        continue;
      }
      int channel = freeChannel();
      if (channel < 0) {
        ++it;  // every voice busy: try again next turn
        continue;
      }
      playOn_[channel] = it->first;
      generation_[channel].fetch_add(1);
      if (Mix_PlayChannel(channel, chunks_[it->second.sound], it->second.loop ? -1 : 0) < 0) {
        playOn_[channel] = 0;
        failed_.push_back(it->first);
      }
      it = pending_.erase(it);
    }
  }

  void finished(std::vector<int>& plays) override {
    std::vector<Report> reports;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reports.swap(reports_);
    }
    for (const Report& r : reports) {
      if (r.channel < 0 || r.channel >= kChannels) continue;
      if (generation_[r.channel].load() != r.generation) continue;  // stale
      if (int play = playOn_[r.channel]) plays.push_back(play);
      playOn_[r.channel] = 0;
    }
    plays.insert(plays.end(), failed_.begin(), failed_.end());
    failed_.clear();
  }

 private:
  bool open_ = false;
  struct Pending {
    int sound;
    bool loop;
    bool paused;
  };
  struct Report {
    int channel;
    unsigned generation;
  };

  static void onFinished(int channel) {
    MixerAudio* self = instance_;
    if (!self || channel < 0 || channel >= kChannels) return;
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->reports_.push_back(Report{channel, self->generation_[channel].load()});
  }

  int channelOf(int play) const {
    for (int c = 0; c < kChannels; ++c)
      if (playOn_[c] == play) return c;
    return -1;
  }
  int freeChannel() const {
    for (int c = 0; c < kChannels; ++c)
      if (playOn_[c] == 0) return c;
    return -1;
  }

  static inline MixerAudio* instance_ = nullptr;
  std::map<int, Mix_Chunk*> chunks_;
  std::map<int, Pending> pending_;
  int playOn_[kChannels] = {};
  std::atomic<unsigned> generation_[kChannels] = {};
  std::mutex mutex_;
  std::vector<Report> reports_;
  std::vector<int> failed_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudio() { return std::make_unique<SilentAudio>(); }

std::unique_ptr<AudioBackend> makeMixerAudio(std::string& error) {
  auto m = std::make_unique<MixerAudio>();
  if (!m->open(error)) return nullptr;
  return m;
}

}  // namespace eng
