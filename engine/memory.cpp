#include "memory.h"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <map>
#include <utility>
#include <vector>

namespace eng {

// The module's state: SDL's functions from before, the blocks handed to SDL, and the thread that
// gives freed blocks back. Made once and never destroyed, as SDL may free memory until the very end.
struct LargeBlocks {
  SDL_malloc_func malloc_ = nullptr;
  SDL_calloc_func calloc_ = nullptr;
  SDL_realloc_func realloc_ = nullptr;
  SDL_free_func free_ = nullptr;

  std::mutex mutex;
  std::map<char*, std::size_t> given;  // block -> mapped size
  // Pages to give back: whole blocks unmapped, or pages of blocks still in use emptied.
  struct Pages {
    void* start;
    std::size_t size;
    bool whole;
  };
  std::vector<Pages> freed;
  std::condition_variable wake;

  static LargeBlocks* instance;
  static thread_local LargeBlock* offered;

  static std::size_t pageSize() {
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return page;
  }
  static std::size_t rounded(std::size_t bytes) {
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
  }
  static void* map(std::size_t size, bool touch) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    if (touch) flags |= MAP_POPULATE;
#endif
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }

  void* hand(void* block, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    given.emplace(static_cast<char*>(block), size);
    return block;
  }
  // A large allocation: the block on offer when it fits, else a new mapping.
  void* large(std::size_t bytes) {
    if (LargeBlock* b = offered; b && b->base_ && bytes <= b->size_ && b->size_ - bytes < 2 * pageSize()) {
      void* block = std::exchange(b->base_, nullptr);
      return hand(block, std::exchange(b->size_, 0));
    }
    const std::size_t size = rounded(bytes);
    void* block = map(size, false);
    return block ? hand(block, size) : nullptr;
  }
  void giveBack(void* block, std::size_t size) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      freed.push_back({block, size, true});
    }
    wake.notify_one();
  }
  // The size of a block handed out here, taken off the list; 0 for memory of the allocator before.
  std::size_t take(void* p) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = given.find(static_cast<char*>(p));
    if (it == given.end()) return 0;
    const std::size_t size = it->second;
    given.erase(it);
    return size;
  }
  void unmapping() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return !freed.empty(); });
      std::vector<Pages> now;
      now.swap(freed);
      lock.unlock();
      for (const Pages& p : now) {
        if (p.whole)
          ::munmap(p.start, p.size);
        else
          ::madvise(p.start, p.size, MADV_DONTNEED);
      }
      lock.lock();
    }
  }

  static void* sdlMalloc(std::size_t bytes) {
    return bytes >= kLargeBlockBytes ? instance->large(bytes) : instance->malloc_(bytes);
  }
  static void* sdlCalloc(std::size_t count, std::size_t size) {
    if (size && count > SIZE_MAX / size) return nullptr;
    // A new mapping is all zeros; a block on offer is not cleared (nothing offers one to calloc).
    if (count * size >= kLargeBlockBytes) {
      const std::size_t mapped = rounded(count * size);
      void* block = map(mapped, false);
      return block ? instance->hand(block, mapped) : nullptr;
    }
    return instance->calloc_(count, size);
  }
  static void* sdlRealloc(void* p, std::size_t bytes) {
    if (!p) return sdlMalloc(bytes);
    const std::size_t size = instance->take(p);
    if (!size) return instance->realloc_(p, bytes);
    void* moved = sdlMalloc(bytes);
    if (!moved) {
      instance->hand(p, size);  // the old block stays as it was
      return nullptr;
    }
    std::memcpy(moved, p, std::min(size, bytes));
    instance->giveBack(p, size);
    return moved;
  }
  static void sdlFree(void* p) {
    if (!p) return;
    if (const std::size_t size = instance->take(p))
      instance->giveBack(p, size);
    else
      instance->free_(p);
  }
};

void discardPages(const void* from, std::size_t bytes) {
  LargeBlocks* blocks = LargeBlocks::instance;
  if (!blocks || !bytes) return;
  const std::size_t page = LargeBlocks::pageSize();
  const auto at = reinterpret_cast<std::uintptr_t>(from);
  char* start = reinterpret_cast<char*>((at + page - 1) / page * page);
  char* end = reinterpret_cast<char*>((at + bytes) / page * page);
  if (end <= start) return;
  {
    std::lock_guard<std::mutex> lock(blocks->mutex);
    // Only pages of one block handed to SDL.
    auto it = blocks->given.upper_bound(start);
    if (it == blocks->given.begin()) return;
    --it;
    if (end > it->first + it->second) return;
    blocks->freed.push_back({start, std::size_t(end - start), false});
  }
  blocks->wake.notify_one();
}

LargeBlocks* LargeBlocks::instance = nullptr;
thread_local LargeBlock* LargeBlocks::offered = nullptr;

void useLargeBlocks() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto* blocks = new LargeBlocks;
    SDL_GetMemoryFunctions(&blocks->malloc_, &blocks->calloc_, &blocks->realloc_, &blocks->free_);
    LargeBlocks::instance = blocks;
    std::thread([blocks] { blocks->unmapping(); }).detach();
    SDL_SetMemoryFunctions(LargeBlocks::sdlMalloc, LargeBlocks::sdlCalloc, LargeBlocks::sdlRealloc,
                           LargeBlocks::sdlFree);
  });
}

LargeBlock LargeBlock::ready(std::size_t bytes) {
  LargeBlock b;
  if (!LargeBlocks::instance || bytes < kLargeBlockBytes) return b;
  // Room for the alignment SDL adds to a picture's rows.
  const std::size_t size = LargeBlocks::rounded(bytes + 256);
  b.base_ = LargeBlocks::map(size, true);
  if (b.base_) b.size_ = size;
  return b;
}

LargeBlock::~LargeBlock() {
  if (base_) LargeBlocks::instance->giveBack(base_, size_);
}

LargeBlock::LargeBlock(LargeBlock&& o) noexcept
    : base_(std::exchange(o.base_, nullptr)), size_(std::exchange(o.size_, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& o) noexcept {
  if (this != &o) {
    if (base_) LargeBlocks::instance->giveBack(base_, size_);
    base_ = std::exchange(o.base_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

LargeBlock::Offer::Offer(LargeBlock& block) : block_(block) { LargeBlocks::offered = &block_; }

LargeBlock::Offer::~Offer() {
  LargeBlocks::offered = nullptr;
  block_ = LargeBlock();
}

}  // namespace eng
