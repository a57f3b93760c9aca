// Stand-in sounds: synthesised mono PCM encoded to MP3 with libmp3lame.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "manifest.hpp"

namespace resgen {

constexpr int kSampleRate = 22050;

// Exactly lengthMs of sound in [-1, 1]: a short tone for an effect, syllable-like
// tones for a voice, a chord progression with a tune for music. The pitch and
// tune come from the name; every sound fades in and out, so loops do not click.
std::vector<float> synthesize(std::string_view name, SoundKind kind, int lengthMs, int sampleRate = kSampleRate);

// A complete MP3 file (with the header frame that tells decoders the exact
// length). Throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> encodeMp3(const std::vector<float>& pcm, int sampleRate = kSampleRate);

}  // namespace resgen
