// Decodes picture files on a few worker threads, so that the main thread never waits for a
// picture it asked for early enough.
//
//   PictureDecoder d(resourcesDir, 3);
//   d.request("sprites/a.png");            // as soon as something names the picture
//   for (auto& p : d.finished()) ...       // each turn: make textures of what has come in
//   auto p = d.wait("sprites/a.png");      // drawing it now: blocks until it is there
//
// Only decoding runs on the workers (SDL_image on separate files); whoever takes a result owns
// its surface and does the rest (textures, error lines) on its own thread. Results are handed
// out once; a file can be asked for again after its result was taken. One thread takes results.
// A large picture comes as it was decoded, to be converted to the layout it is drawn in as its
// texture is filled, and (with large blocks in use, memory.h) with a block made ready for its
// texture's pixels.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend/sdl_threads.h"
#include "memory.h"

struct SDL_Surface;

namespace eng {

class PictureDecoder {
 public:
  struct Result {
    std::string path;              // resource path, as asked for
    SDL_Surface* surface = nullptr;  // the decoded pixels (the taker frees them); nullptr on failure
    // The layout to draw them in (SDL_PIXELFORMAT_RGB888 for opaque pictures, ARGB8888 for the
    // others, 0 for palette pictures, drawn as they are). A small picture comes in that layout;
    // a large one in the layout it was decoded in, with a block made ready for its texture.
    std::uint32_t format = 0;
    std::string error;             // why it failed
    double ms = 0;                 // time spent decoding
    LargeBlock block;
  };

  PictureDecoder(std::string resourcesDir, int threads);
  ~PictureDecoder();  // stops the workers; results never taken are freed
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Queues a file unless it is queued, being decoded or waiting to be taken.
  void request(const std::string& path);
  // Whether a file was asked for and its result not yet taken.
  bool pending(const std::string& path) const;
  // Moves a queued file to the front of the queue.
  void hurry(const std::string& path);
  // Drops every queued file that `keep` refuses.
  void retain(const std::function<bool(const std::string& path)>& keep);
  // The results that have come in, in the order they finished.
  std::vector<Result> finished();
  // Waits until a result is there to take or `ms` have passed; true when one is there.
  bool waitForAny(double ms);
  // The result for that file, decoded on this thread if no worker has started it, or waited for.
  Result wait(const std::string& path);

 private:
  void work();
  Result decode(const std::string& path) const;

  std::string dir_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // workers: a file is queued, or stop
  std::condition_variable done_;  // takers: a result came in
  std::deque<std::string> queue_;
  std::set<std::string> running_;
  std::map<std::string, Result> ready_;
  std::vector<std::string> readyOrder_;
  bool stop_ = false;
  SharedPixelLayouts layouts_;  // held from before the workers start until after they end
  std::vector<std::thread> workers_;
};

}  // namespace eng
