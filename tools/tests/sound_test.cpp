#include "sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace resgen;

namespace {

// Decodes an MP3 held in memory the way the app's mixer would; returns its
// length in ms, or -1 when it does not decode.
double decodedLengthMs(const std::vector<std::uint8_t>& mp3) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
  double ms = -1;
  if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 1, 1024) == 0) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    SDL_RWops* rw = SDL_RWFromConstMem(mp3.data(), static_cast<int>(mp3.size()));
    if (Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1)) {
      int bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
      ms = 1000.0 * chunk->alen / bytesPerFrame / freq;
      Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return ms;
}

struct Case {
  const char* name;
  SoundKind kind;
  int ms;
};

const Case kCases[] = {
    {"sounds/sfx/click.mp3", SoundKind::Effect, 30},  // shorter than two MP3 frames
    {"sounds/sfx/click.mp3", SoundKind::Effect, 200},
    {"sounds/english/intro.mp3", SoundKind::Voice, 2500},
    {"sounds/sfx/jingle.mp3", SoundKind::Music, 1500},
    {"sounds/sfx/loop.mp3", SoundKind::Music, 12000},
};

TEST(Sound, PcmHasTheLengthAndFadesAtBothEnds) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.ms));
    std::vector<float> pcm = synthesize(c.name, c.kind, c.ms);
    ASSERT_EQ(pcm.size(), static_cast<size_t>(c.ms) * kSampleRate / 1000);
    float peak = 0;
    for (float v : pcm) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f) << "silent";
    EXPECT_LE(peak, 1.0f);
    EXPECT_LT(std::fabs(pcm.front()), 1e-3f);  // a loop's seam does not click
    EXPECT_LT(std::fabs(pcm.back()), 1e-3f);
  }
}

TEST(Sound, NameChoosesTheSoundAndIsRepeatable) {
  EXPECT_EQ(synthesize("a.mp3", SoundKind::Voice, 800), synthesize("a.mp3", SoundKind::Voice, 800));
  EXPECT_NE(synthesize("a.mp3", SoundKind::Voice, 800), synthesize("b.mp3", SoundKind::Voice, 800));
}

TEST(Sound, Mp3DecodesToTheAskedLength) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.ms));
    std::vector<std::uint8_t> mp3 = encodeMp3(synthesize(c.name, c.kind, c.ms));
    ASSERT_GT(mp3.size(), 4u);
    EXPECT_EQ(mp3[0], 0xFF);  // starts on a frame header, no other container
    double ms = decodedLengthMs(mp3);
    ASSERT_GE(ms, 0) << Mix_GetError();
    EXPECT_NEAR(ms, c.ms, 10.0);  // the header frame lets the decoder drop the padding
  }
}

}  // namespace
