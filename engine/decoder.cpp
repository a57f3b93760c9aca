#include "decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>

#include "images.h"

namespace eng {

namespace {

// The layout the software renderer blits fastest onto a window: opaque pictures as 32-bit RGB
// drawn without blending, others as ARGB; 0 for palette pictures, which stay as they are.
Uint32 drawingFormat(const SDL_Surface* s) {
  if (s->format->BitsPerPixel < 24) return 0;
  bool opaque = !s->format->Amask;
  if (!opaque && s->format->BytesPerPixel == 4) {
    opaque = true;
    const int shift = s->format->Ashift;
    for (int y = 0; y < s->h && opaque; ++y) {
      const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch));
      for (int x = 0; x < s->w; ++x)
        if (((row[x] >> shift) & 0xFF) != 0xFF) {
          opaque = false;
          break;
        }
    }
  }
  return opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

PictureDecoder::PictureDecoder(std::string resourcesDir, int threads) : dir_(std::move(resourcesDir)) {
  // The image libraries are loaded once here, and what SDL settles at its first use is settled,
  // not by the first workers at the same time.
  settleSdlForThreads();
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  for (int i = 0; i < std::max(1, threads); ++i)
    workers_.emplace_back([this] {
      work();
      // SDL keeps state for each thread that calls it (its error text), and frees it by itself only
      // for threads it made.
      SDL_TLSCleanup();
    });
}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  // Joining comes before freeing ready_, so no worker can still be touching the members.
  for (std::thread& t : workers_) t.join();
  for (auto& [path, r] : ready_)
    if (r.surface) SDL_FreeSurface(r.surface);
}

void PictureDecoder::request(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || ready_.count(path) || running_.count(path) ||
        std::find(queue_.begin(), queue_.end(), path) != queue_.end())
      return;
    queue_.push_back(path);
  }
  wake_.notify_one();
}

bool PictureDecoder::pending(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_.count(path) || running_.count(path) || std::find(queue_.begin(), queue_.end(), path) != queue_.end();
}

void PictureDecoder::hurry(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find(queue_.begin(), queue_.end(), path);
  if (it == queue_.end() || it == queue_.begin()) return;
  queue_.erase(it);
  queue_.push_front(path);
}

void PictureDecoder::retain(const std::function<bool(const std::string&)>& keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pictures already being decoded or finished are kept. The predicate runs with mutex_ held, so
  // it must not call back into this decoder.
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const std::string& p) { return !keep(p); }),
               queue_.end());
}

std::vector<PictureDecoder::Result> PictureDecoder::finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Result> out;
  out.reserve(readyOrder_.size());
  for (const std::string& path : readyOrder_) {
    auto it = ready_.find(path);
    out.push_back(std::move(it->second));
    ready_.erase(it);
  }
  readyOrder_.clear();
  return out;
}

bool PictureDecoder::waitForAny(double ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return done_.wait_for(lock, std::chrono::duration<double, std::milli>(ms), [this] { return !ready_.empty(); });
}

PictureDecoder::Result PictureDecoder::wait(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto queued = std::find(queue_.begin(), queue_.end(), path);
  // This also covers a path nobody requested. A queued one is removed so that no worker decodes it
  // again.
  if (queued != queue_.end() || (!running_.count(path) && !ready_.count(path))) {
    // Not started: decoding it here is quicker than waiting for a worker to be free.
    if (queued != queue_.end()) queue_.erase(queued);
    lock.unlock();
    return decode(path);
  }
  // Each finished picture wakes this wait, which goes on until its own path is in; another thread
  // taking that result first would leave it waiting.
  done_.wait(lock, [&] { return ready_.count(path) != 0; });
  Result r = std::move(ready_[path]);
  ready_.erase(path);
  readyOrder_.erase(std::find(readyOrder_.begin(), readyOrder_.end(), path));
  return r;
}

PictureDecoder::Result PictureDecoder::decode(const std::string& path) const {
  Result r;
  r.path = path;
  auto t0 = std::chrono::steady_clock::now();
  r.surface = Images::decodeFile(dir_, path, r.error);
  if (r.surface) r.format = drawingFormat(r.surface);
  const std::size_t bytes = r.surface ? std::size_t(r.surface->w) * std::size_t(r.surface->h) * 4 : 0;
  if (r.format && bytes >= kLargeBlockBytes && !SDL_HasColorKey(r.surface)) {
    // A large picture is converted as its texture is filled, so that it is never held twice.
    r.block = LargeBlock::ready(bytes);
  } else if (r.format && r.surface->format->format != r.format) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(r.surface, r.format, 0);
    SDL_FreeSurface(r.surface);
    r.surface = converted;
    if (!converted) r.error = SDL_GetError();
  }
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

void PictureDecoder::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    std::string path = std::move(queue_.front());
    queue_.pop_front();
    running_.insert(path);
    lock.unlock();
    Result r = decode(path);
    lock.lock();
    running_.erase(path);
    // Shutdown began during the decode, so the surface is freed here instead of being published.
    if (stop_) {
      if (r.surface) SDL_FreeSurface(r.surface);
      return;
    }
    ready_[path] = std::move(r);
    readyOrder_.push_back(path);
    // Waiters may want different paths, so all are woken to check.
    done_.notify_all();
  }
}

}  // namespace eng
