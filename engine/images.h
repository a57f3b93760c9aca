// Picture files: their pixel sizes (read from the file header, cheap) and, only when something
// is drawn, their decoded pixels. Only PNG and JPEG files are pictures. A picture whose header
// declares more than kMaxPictureSide pixels on a side or kMaxPicturePixels in all is refused
// before anything is decoded, like any unreadable picture, so that a small hostile file cannot ask
// for gigabytes.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image.h"
#include "types.h"

struct SDL_Surface;

namespace eng {

inline constexpr int kMaxPictureSide = 8192;
inline constexpr long long kMaxPicturePixels = 8192LL * 4096LL;
// The pixels of a decoded surface as an in-memory image (RGBA); empty when they cannot be read.
Image imageOfSurface(SDL_Surface* surface);

class Images {
 public:
  explicit Images(std::string resourcesDir) : dir_(std::move(resourcesDir)) {}
  ~Images();
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;

  // Pixel size of a packaged picture, {0,0} when it is missing or unreadable (reported once).
  Size size(const std::string& path);
  // Decoded pixels for the caller to keep and free; nullptr when unreadable (reported once).
  SDL_Surface* take(const std::string& path);
  // Decodes the file of a resource path without touching the store (safe on any thread): its
  // pixels, or nullptr with the reason in `why`.
  static SDL_Surface* decodeFile(const std::string& resourcesDir, const std::string& path, std::string& why);
  // The store's part of a decoding done elsewhere: counts its pixels, or reports its failure
  // once. `ms` is the time it took. Returns the surface, nullptr after a failure.
  SDL_Surface* decoded(const std::string& path, SDL_Surface* surface, const std::string& why, double ms);
  // Whether a picture failed to decode in this run.
  bool failed(const std::string& path) const { return failed_.count(path) != 0; }
  // Whether a picture can be decoded as far as is known: not refused by its header, not failed.
  bool usable(const std::string& path) { return !failed(path) && size(path).width > 0; }
  // A packaged picture decoded into memory (RGBA); empty when unreadable.
  Image load(const std::string& path);
  // The image with its pixels in memory: itself, or its file decoded; empty when there are none.
  Image withPixels(const Image& image);

  // High-resolution variants: where a file with `suffix` before the extension lies beside a
  // picture ("a/b@2x.png" beside "a/b.png"), it is drawn in the picture's place while `use` is on.
  void setVariant(std::string suffix, bool use);
  // The file drawn for a picture: its variant when there is one and variants are in use.
  const std::string& drawnFile(const std::string& path);
  void setErrorSink(std::function<void(const std::string&)> fn) { error_ = std::move(fn); }
  // Pixels decoded so far in this run, in bytes (what drawing has needed).
  std::size_t decodedBytes() const { return decodedBytes_; }
  // Pictures decoded so far and the time their decoding took (on whatever thread it ran).
  std::size_t decodedCount() const { return decodedCount_; }
  double decodeMs() const { return decodeMs_; }

  // Reads the size from a PNG or JPEG header.
  static bool headerSize(const std::string& file, Size& out);
  // Whether the file may be decoded: a PNG or JPEG whose declared size is within the limits.
  // Sets its size, or the reason why not.
  static bool decodable(const std::string& file, Size& out, std::string& why);

 private:
  // The declared size of a picture that may be decoded; {0,0} after reporting why not.
  Size checkedSize(const std::string& path);
  void refuse(const std::string& path, const std::string& why);

  std::string dir_;
  std::map<std::string, Size> sizes_;
  std::set<std::string> failed_;  // pictures that could not be decoded, reported once
  std::string variantSuffix_;
  bool useVariant_ = false;
  std::map<std::string, std::string> drawn_;  // picture -> file drawn for it
  std::size_t decodedBytes_ = 0;
  std::size_t decodedCount_ = 0;
  double decodeMs_ = 0;
  std::function<void(const std::string&)> error_;
};

}  // namespace eng
