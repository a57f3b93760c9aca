/*
 * Generates audio from a name and encodes samples as mono MP3. synthesize sizes the buffer, seeds
 * a random source from the name, lets effect, voice or music fill it, then scales to a common peak
 * and fades both ends, so the generators need not care about level. Their randomness comes from
 * that one source, so the number and order of its calls decide the result: adding or moving a draw
 * changes what follows it. encodeMp3 stands apart and takes float samples at a rate the encoder
 * accepts.
 */
#include "sound.hpp"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "draw.hpp"  // stableHash

namespace resgen {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// Small deterministic random source (splitmix64).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_;
};

// Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220 and 81 gives 880.
double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Adds a plucked note (sine with a few overtones, quick attack, exponential decay).
void addNote(std::vector<float>& out, int sampleRate, size_t start, size_t length, double hz, double amp,
             double decay, const double (&overtones)[3]) {
  const size_t attack = static_cast<size_t>(sampleRate) / 200;  // 5 ms
  const size_t release = static_cast<size_t>(sampleRate) / 100;  // 10 ms
  double phase = 0;
  const double step = kTwoPi * hz / sampleRate;
  for (size_t i = 0; i < length && start + i < out.size(); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    double env = std::exp(-t * decay);
    if (i < attack) env *= static_cast<double>(i) / static_cast<double>(attack);
    if (length - i < release) env *= static_cast<double>(length - i) / static_cast<double>(release);
    double s = std::sin(phase) * overtones[0] + std::sin(2 * phase) * overtones[1] + std::sin(3 * phase) * overtones[2];
    out[start + i] += static_cast<float>(amp * env * s);
    phase += step;
  }
}

void effect(std::vector<float>& out, int sampleRate, Random& rnd) {
  const double f0 = rnd.range(450, 1150);
  const double f1 = f0 * (rnd.next() % 2 ? 1.5 : 0.7);
  const double n = static_cast<double>(out.size());
  // The decay runs over the fraction p of the whole length, so at the end the level is e^-4.5,
  // about 0.01, or e^-2, about 0.14, for sounds longer than a second.
  const double decay = out.size() > static_cast<size_t>(sampleRate) ? 2.0 : 4.5;
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double p = static_cast<double>(i) / n;
    // Summing phase steps keeps the wave continuous while the pitch slides from f0 to f1.
    phase += kTwoPi * (f0 + (f1 - f0) * p) / sampleRate;
    double env = std::exp(-p * decay);
    out[i] = static_cast<float>(env * (std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase)));
  }
}

// Syllables of a buzzing tone shaped by two moving resonances, in words.
void voice(std::vector<float>& out, int sampleRate, Random& rnd) {
  const double f0 = rnd.range(170, 280);
  const size_t end = out.size() > static_cast<size_t>(sampleRate) / 8 ? out.size() - static_cast<size_t>(sampleRate) / 16
                                                                       : out.size();
  size_t pos = static_cast<size_t>(sampleRate) / 40;
  int inWord = 0;
  while (pos < end) {
    size_t len = static_cast<size_t>(sampleRate) * static_cast<size_t>(rnd.range(110, 240)) / 1000;
    len = std::min(len, end - pos);
    const double pitchFrom = f0 * rnd.range(90, 115) / 100.0;
    const double pitchTo = f0 * rnd.range(85, 110) / 100.0;
    const double formant1 = rnd.range(300, 800);
    const double formant2 = rnd.range(900, 2200);
    double phase = 0;
    for (size_t i = 0; i < len; ++i) {
      double x = static_cast<double>(i) / static_cast<double>(len);
      double hz = pitchFrom + (pitchTo - pitchFrom) * x;
      phase += kTwoPi * hz / sampleRate;
      // sin(k * phase) by the Chebyshev recurrence, k = 1..10.
      double s1 = std::sin(phase), c2 = 2 * std::cos(phase);
      // Starts at sin(0) and sin(phase); the update sin((k+1)p) = 2cos(p)sin(kp) - sin((k-1)p)
      // then gives the ten harmonics from one sine and one cosine.
      double prev = 0, cur = s1, sum = 0;
      for (int k = 1; k <= 10; ++k) {
        double fk = hz * k;
        double d1 = (fk - formant1) / 200.0, d2 = (fk - formant2) / 300.0;
        double weight = (1.0 + 2.0 * std::exp(-d1 * d1) + 1.5 * std::exp(-d2 * d2)) / k;
        sum += weight * cur;
        double next = c2 * cur - prev;
        prev = cur;
        cur = next;
      }
      // x stays below 1, so the sine is not negative and pow has a real result; the arch brings
      // each syllable up from silence and back towards it.
      double env = std::pow(std::sin(x * kTwoPi / 2), 0.6);
      out[pos + i] += static_cast<float>(env * sum);
    }
    pos += len;
    // The limit is drawn anew after each syllable: one never ends a word, two end it with a chance
    // of one in three, and four always do.
    if (++inWord >= rnd.range(2, 4)) {
      inWord = 0;
      pos += static_cast<size_t>(sampleRate) * static_cast<size_t>(rnd.range(120, 200)) / 1000;
    } else {
      pos += static_cast<size_t>(sampleRate) * static_cast<size_t>(rnd.range(30, 70)) / 1000;
    }
  }
}

// A bar per chord (I V vi IV), a bass note per beat and a tune on the pentatonic scale.
void music(std::vector<float>& out, int sampleRate, Random& rnd) {
  static const int kChords[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
  static const int kScale[8] = {0, 2, 4, 7, 9, 12, 14, 16};
  static const double kPad[3] = {1.0, 0.3, 0.0};
  static const double kBass[3] = {1.0, 0.5, 0.2};
  static const double kLead[3] = {1.0, 0.5, 0.2};
  double beatSamples = sampleRate * 60.0 / rnd.range(84, 124);
  // A long loop holds a whole number of bars, so its seam falls on a bar line.
  const double total = static_cast<double>(out.size());
  if (total >= 8.0 * sampleRate) {
    // For 10 s at 44100 Hz and 100 beats a minute, 441000 / 105840 = 4.17 rounds to 4 bars, and
    // the beat stretches from 26460 to 27562.5 samples.
    double bars = std::max(1.0, std::round(total / (4.0 * beatSamples)));
    beatSamples = total / (4.0 * bars);
  }
  const size_t beat = static_cast<size_t>(beatSamples);
  const size_t bar = beat * 4;
  const double root = 48 + rnd.range(0, 9);
  int degree = rnd.range(0, 4);
  // Dropping the fraction of a beat can leave a few samples over; a remainder of a quarter beat or
  // less starts no new beat.
  for (size_t b = 0; b * beat + beat / 4 < out.size(); ++b) {
    const int* chord = kChords[(b / 4) % 4];
    if (b % 4 == 0)
      for (int k = 0; k < 3; ++k)
        addNote(out, sampleRate, b * beat, bar, midiToHz(root + 12 + chord[k]), 0.07, 0.4, kPad);
    addNote(out, sampleRate, b * beat, beat, midiToHz(root - 12 + chord[0]), 0.16, 3.0, kBass);
    for (size_t half = 0; half < 2; ++half) {
      // A random walk of at most two steps, clamped to the 8 entries of kScale. It moves on during
      // rests too.
      degree = std::clamp(degree + rnd.range(-2, 2), 0, 7);
      if (rnd.range(0, 5) == 0) continue;  // a rest now and then
      addNote(out, sampleRate, b * beat + half * beat / 2, beat / 2, midiToHz(root + 24 + kScale[degree]), 0.2,
              6.0, kLead);
    }
  }
}

}  // namespace

std::vector<float> synthesize(std::string_view name, SoundKind kind, int lengthMs, int sampleRate) {
  // Multiplied as long long because 600000 ms at 44100 Hz is beyond the range of a 32-bit int
  // before the division.
  std::vector<float> out(static_cast<size_t>(static_cast<long long>(lengthMs) * sampleRate / 1000), 0.0f);
  if (out.empty()) return out;
  Random rnd(stableHash(name));
  switch (kind) {
    case SoundKind::Effect: effect(out, sampleRate, rnd); break;
    case SoundKind::Voice: voice(out, sampleRate, rnd); break;
    case SoundKind::Music: music(out, sampleRate, rnd); break;
  }
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  // Brings the loudest sample to 0.6. An all-zero buffer, such as a voice of 20 ms, whose first
  // syllable would start at 25 ms, gets gain 0 and so avoids a division by zero.
  const float gain = peak > 0 ? 0.6f / peak : 0.0f;
  // Half the length is the limit, so the fades cannot overlap in a very short sound.
  const size_t fadeIn = std::min(out.size() / 2, static_cast<size_t>(sampleRate) * 3 / 1000);
  const size_t fadeOut = std::min(out.size() / 2, static_cast<size_t>(sampleRate) * (kind == SoundKind::Music ? 40 : 8) / 1000);
  for (size_t i = 0; i < out.size(); ++i) {
    float g = gain;
    if (i < fadeIn) g *= static_cast<float>(i) / static_cast<float>(fadeIn);
    size_t left = out.size() - 1 - i;
    if (left < fadeOut) g *= static_cast<float>(left) / static_cast<float>(fadeOut);
    out[i] *= g;
  }
  return out;
}

std::vector<std::uint8_t> encodeMp3(const std::vector<float>& pcm, int sampleRate) {
  struct Closer {
    void operator()(lame_global_flags* g) const { lame_close(g); }
  };
  // lame_close runs on each way out, the throws included.
  std::unique_ptr<lame_global_flags, Closer> lame(lame_init());
  if (!lame) throw std::runtime_error("lame_init failed");
  lame_global_flags* g = lame.get();
  lame_set_num_channels(g, 1);
  lame_set_in_samplerate(g, sampleRate);
  lame_set_out_samplerate(g, sampleRate);
  lame_set_mode(g, MONO);
  lame_set_VBR(g, vbr_default);  // also leaves room for the header frame at any rate
  lame_set_VBR_quality(g, 5.0f);
  lame_set_quality(g, 5);
  lame_set_bWriteVbrTag(g, 1);
  if (lame_init_params(g) < 0) throw std::runtime_error("the MP3 encoder rejects its settings");

  const int samples = static_cast<int>(pcm.size());
  // LAME's worst case for one encode call is 1.25 times the samples plus 7200 bytes; the second
  // 7200 is room for the flush.
  std::vector<std::uint8_t> out(pcm.size() * 5 / 4 + 7200 + 7200);
  int written = lame_encode_buffer_ieee_float(g, pcm.data(), pcm.data(), samples, out.data(), static_cast<int>(out.size()));
  if (written < 0) throw std::runtime_error("MP3 encoding failed (" + std::to_string(written) + ")");
  int flushed = lame_encode_flush(g, out.data() + written, static_cast<int>(out.size()) - written);
  if (flushed < 0) throw std::runtime_error("MP3 flush failed (" + std::to_string(flushed) + ")");
  out.resize(static_cast<size_t>(written + flushed));

  // The first frame was reserved for the header that gives the exact length.
  std::uint8_t tag[4096];
  // Fetched after the flush, when the totals for the header are known. It overwrites the reserved
  // frame in place, so the stream keeps its size.
  size_t tagSize = lame_get_lametag_frame(g, tag, sizeof tag);
  if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag, tagSize);
  return out;
}

}  // namespace resgen
