// Large blocks of memory for pictures. Once `useLargeBlocks()` has run, every allocation SDL makes
// of a MiB or more (decoded pictures, the pixels of the software renderer's textures, decoded
// sounds) is a mapping of its own: freeing one gives its memory back to the system, on a thread of
// the module's own, so that the thread that frees it never waits for that.
//
// A block can also be made ready ahead, its pages mapped and touched by the thread that prepares
// it, and offered to the next allocation of its size on another thread. The software renderer
// clears a new texture's pixels as it makes it; on fresh pages that also costs the system's page
// faults, which a block made ready on a worker has already taken.
//
//   LargeBlock block = LargeBlock::ready(bytes);                      // on a worker
//   { LargeBlock::Offer offer(block); SDL_CreateTexture(...); }       // on the main thread
#pragma once

#include <cstddef>

namespace eng {

// Routes SDL's memory functions through this module (once; later calls do nothing). Blocks SDL
// allocated before stay with the allocator that made them. Call it before any other thread uses
// SDL.
void useLargeBlocks();

// Allocations of at least this many bytes are large.
inline constexpr std::size_t kLargeBlockBytes = std::size_t(1) << 20;

// Gives back to the system the whole pages within [from, from + bytes) of a large block SDL
// holds, which read as zeros afterwards (pixels done with before the block is freed). Does nothing
// for other memory.
void discardPages(const void* from, std::size_t bytes);

class LargeBlock {
 public:
  LargeBlock() = default;
  // A block, mapped and touched, for one later allocation of `bytes` bytes (give or take a little
  // for alignment); empty when large blocks are not in use or the system has no memory for it.
  static LargeBlock ready(std::size_t bytes);
  ~LargeBlock();
  LargeBlock(LargeBlock&& o) noexcept;
  LargeBlock& operator=(LargeBlock&& o) noexcept;
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;
  explicit operator bool() const { return base_ != nullptr; }

  // While an offer lives, the first large allocation on its thread that the block fits takes it.
  // A block not taken when the offer ends is given back.
  class Offer {
   public:
    explicit Offer(LargeBlock& block);
    ~Offer();
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

   private:
    LargeBlock& block_;
  };

 private:
  friend struct LargeBlocks;
  void* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace eng
