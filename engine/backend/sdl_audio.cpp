// Audio backends on SDL_mixer: real playback, and a silent one that only decodes for lengths.
#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../audio.h"
#include "sdl_threads.h"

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

// A file too short to hold any sound is refused before a decoder sees it (the mixer leaks on
// such files).
bool tooShort(const std::string& file, std::string& error) {
  constexpr std::uintmax_t kShortest = 13;
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size >= kShortest) return false;
  error = "the file holds " + std::to_string(size) + " bytes, too few for a sound";
  return true;
}

// Decodes a whole sound file with the mixer.
Mix_Chunk* loadChunk(const std::string& file, std::string& error) {
  if (tooShort(file, error)) return nullptr;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) error = Mix_GetError();
  return chunk;
}

// Whether a file begins as MPEG audio does: with an ID3 tag or a frame's sync bits.
bool looksLikeMpeg(const std::string& file) {
  unsigned char head[3] = {};
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && ((head[0] == 'I' && head[1] == 'D' && head[2] == '3') ||
                              (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0));
}

// Decodes an MPEG audio file with libmpg123 into a chunk in the mixer's format. The mixer's own
// decoding of such a file holds its audio lock from start to end, so playback and every mixer
// call on other threads would wait for it; this takes no lock.
Mix_Chunk* decodeMpeg(const std::string& file, std::string& error) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) {
    error = "the mixer is not open";
    return nullptr;
  }
  int code = MPG123_OK;
  std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> mh(mpg123_new(nullptr, &code), mpg123_delete);
  if (!mh) {
    error = mpg123_plain_strerror(code);
    return nullptr;
  }
  mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  long rate = 0;
  int decodedChannels = 0, encoding = 0;
  if (mpg123_open_fixed(mh.get(), file.c_str(), channels == 1 ? MPG123_MONO : MPG123_STEREO,
                        MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_getformat(mh.get(), &rate, &decodedChannels, &encoding) != MPG123_OK) {
    error = mpg123_strerror(mh.get());
    return nullptr;
  }
  std::unique_ptr<SDL_AudioStream, void (*)(SDL_AudioStream*)> stream(
      SDL_NewAudioStream(AUDIO_S16SYS, Uint8(decodedChannels), int(rate), format, Uint8(channels), freq),
      SDL_FreeAudioStream);
  if (!stream) {
    error = SDL_GetError();
    return nullptr;
  }
  std::vector<unsigned char> block(std::max<std::size_t>(mpg123_outblock(mh.get()), 4096));
  for (;;) {
    std::size_t got = 0;
    const int r = mpg123_read(mh.get(), block.data(), block.size(), &got);
    if (got && SDL_AudioStreamPut(stream.get(), block.data(), int(got)) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    if (r == MPG123_DONE) break;
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
      error = mpg123_strerror(mh.get());
      return nullptr;
    }
  }
  SDL_AudioStreamFlush(stream.get());
  const int bytes = SDL_AudioStreamAvailable(stream.get());
  Uint8* samples = bytes > 0 ? static_cast<Uint8*>(SDL_malloc(std::size_t(bytes))) : nullptr;
  const int taken = samples ? SDL_AudioStreamGet(stream.get(), samples, bytes) : 0;
  Mix_Chunk* chunk = taken > 0 ? Mix_QuickLoad_RAW(samples, Uint32(taken)) : nullptr;
  if (!chunk) {
    error = bytes <= 0 ? "the file holds no sound" : taken <= 0 ? SDL_GetError() : Mix_GetError();
    SDL_free(samples);
    return nullptr;
  }
  chunk->allocated = 1;  // the samples go with the chunk
  return chunk;
}

// Decodes a whole sound file without holding the mixer: MPEG audio with libmpg123, the wave
// formats with the mixer's loaders (they take no lock), anything else with the mixer's decoders.
Mix_Chunk* decodeAside(const std::string& file, std::string& error) {
  if (tooShort(file, error)) return nullptr;
  if (looksLikeMpeg(file)) return decodeMpeg(file, error);
  return loadChunk(file, error);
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
//
// Sounds are decoded on a thread of the backend's own, one after another in the order loaded;
// the main loop takes each decoded chunk in (decoded()), and a play asked for meanwhile starts at
// the first flush after that.
class MixerAudio final : public AudioBackend {
 public:
  static constexpr int kChannels = 64;

  bool open(const char* driver, std::string& error) {
    if (!openMixer(driver, error)) return false;
    Mix_AllocateChannels(kChannels);
    static const Uint32 wake = SDL_RegisterEvents(1);  // once a run, on the main thread
    wakeEvent_ = wake;
    instance_ = this;
    Mix_ChannelFinished(&MixerAudio::onFinished);
    mpg123_init();
    // The decoding thread's first conversions find what SDL settles at its first use settled.
    settleSdlForThreads();
    decoder_ = std::thread([this] {
      decodeLoop();
      // SDL keeps state for each thread that calls it (its error text), and frees it by itself
      // only for threads it made.
      SDL_TLSCleanup();
    });
    open_ = true;
    return true;
  }
  // A mixer that did not open has nothing to halt or close.
  ~MixerAudio() override {
    if (!open_) return;
    {
      std::lock_guard<std::mutex> lock(decodeMutex_);
      stopping_ = true;
      jobs_.clear();
    }
    decodeWake_.notify_all();
    decoder_.join();
    for (Outcome& o : outcomes_)
      if (o.chunk) Mix_FreeChunk(o.chunk);
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    instance_ = nullptr;
    for (auto& [id, c] : chunks_) Mix_FreeChunk(c);
    closeMixer();
  }
  bool realtime() const override { return true; }

  std::optional<Ms> load(int sound, const std::string& file, std::string&) override {
    auto [it, fresh] = decoding_.try_emplace(sound, true);
    if (!fresh) {
      it->second = true;  // unloaded while it was being decoded: kept after all
      return kDecoding;
    }
    {
      std::lock_guard<std::mutex> lock(decodeMutex_);
      jobs_.push_back(Job{sound, file});
    }
    decodeWake_.notify_one();
    return kDecoding;
  }

  void decoded(std::vector<Decoded>& done) override {
    std::vector<Outcome> outcomes;
    {
      std::lock_guard<std::mutex> lock(decodeMutex_);
      outcomes.swap(outcomes_);
    }
    for (Outcome& o : outcomes) done.push_back(takeIn(o));
  }

  Decoded waitDecoded(int sound) override {
    if (!decoding_.count(sound)) return AudioBackend::waitDecoded(sound);
    std::unique_lock<std::mutex> lock(decodeMutex_);
    auto of = [&] {
      return std::find_if(outcomes_.begin(), outcomes_.end(), [&](const Outcome& o) { return o.sound == sound; });
    };
    decodeDone_.wait(lock, [&] { return of() != outcomes_.end(); });
    auto it = of();
    Outcome o = std::move(*it);
    outcomes_.erase(it);
    lock.unlock();
    return takeIn(o);
  }

  void unload(int sound) override {
    if (auto d = decoding_.find(sound); d != decoding_.end()) d->second = false;  // its chunk goes when it comes
    auto it = chunks_.find(sound);
    if (it == chunks_.end()) return;
    // The caller unloads only sounds that nothing plays; a voice still on it is halted first.
    for (int c = 0; c < kChannels; ++c)
      if (Mix_GetChunk(c) == it->second && Mix_Playing(c)) Mix_HaltChannel(c);
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
  }

  bool start(int play, int sound, bool loop) override {
    if (!chunks_.count(sound) && !decoding_.count(sound)) return false;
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
      if (it->second.paused || !chunks_.count(it->second.sound)) {
        ++it;  // paused, or its sound still being decoded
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
  struct Job {
    int sound;
    std::string file;
  };
  struct Outcome {
    int sound = 0;
    Mix_Chunk* chunk = nullptr;  // nullptr: `error` says why
    std::string error;
  };

  void decodeLoop() {
    std::unique_lock<std::mutex> lock(decodeMutex_);
    for (;;) {
      decodeWake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      Outcome o;
      o.sound = job.sound;
      o.chunk = decodeAside(job.file, o.error);
      lock.lock();
      if (stopping_) {
        if (o.chunk) Mix_FreeChunk(o.chunk);
        return;
      }
      outcomes_.push_back(std::move(o));
      decodeDone_.notify_all();
    }
  }

  // The main loop takes a decoding's outcome in: the chunk becomes the sound's, unless the sound
  // was unloaded meanwhile.
  Decoded takeIn(Outcome& o) {
    bool keep = true;
    if (auto it = decoding_.find(o.sound); it != decoding_.end()) {
      keep = it->second;
      decoding_.erase(it);
    }
    Decoded d{o.sound, std::nullopt, o.error};
    if (!o.chunk) return d;
    d.length = chunkLength(o.chunk);
    if (!keep) {
      Mix_FreeChunk(o.chunk);
      return d;
    }
    if (auto old = chunks_.find(o.sound); old != chunks_.end()) Mix_FreeChunk(old->second);
    chunks_[o.sound] = o.chunk;
    return d;
  }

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
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->reports_.push_back(Report{channel, self->generation_[channel].load()});
    }
    // The main loop may be waiting for input until its next frame is due: it is woken to take the
    // report in now (an event of no other meaning).
    if (self->wakeEvent_ != Uint32(-1)) {
      SDL_Event e{};
      e.type = self->wakeEvent_;
      SDL_PushEvent(&e);
    }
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
  Uint32 wakeEvent_ = Uint32(-1);  // the event that wakes the main loop for a report
  std::map<int, Mix_Chunk*> chunks_;
  std::map<int, Pending> pending_;
  int playOn_[kChannels] = {};
  std::atomic<unsigned> generation_[kChannels] = {};
  std::mutex mutex_;
  std::vector<Report> reports_;
  std::vector<int> failed_;
  // Sounds being decoded, each with whether its chunk is wanted when it comes (main loop only).
  std::map<int, bool> decoding_;
  std::thread decoder_;
  std::mutex decodeMutex_;  // guards the jobs, the outcomes and stopping_
  std::condition_variable decodeWake_;  // the decoding thread: a job, or stop
  std::condition_variable decodeDone_;  // waitDecoded: an outcome came in
  std::deque<Job> jobs_;
  std::vector<Outcome> outcomes_;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudio() { return std::make_unique<SilentAudio>(); }

std::unique_ptr<AudioBackend> makeMixerAudio(std::string& error, const char* driver) {
  auto m = std::make_unique<MixerAudio>();
  if (!m->open(driver, error)) return nullptr;
  return m;
}

}  // namespace eng
