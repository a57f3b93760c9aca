// A seeded source of whole numbers with its own generator, so draws repeat on every platform.
#pragma once

#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  // A whole number from lo to hi, both included, every value equally likely.
  int between(int lo, int hi);
  std::uint64_t next();

 private:
  std::uint64_t s_[4];
};

}  // namespace eng
