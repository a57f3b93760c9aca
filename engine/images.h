// Picture files: their pixel sizes (read from the file header, cheap) and, only when something
// is drawn, their decoded pixels.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "types.h"

struct SDL_Surface;

namespace eng {

class Images {
 public:
  explicit Images(std::string resourcesDir) : dir_(std::move(resourcesDir)) {}
  ~Images();
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;

  // Pixel size of a packaged picture, {0,0} when it is missing or unreadable (reported once).
  Size size(const std::string& path);
  // Decoded pixels, kept until the end of the run; nullptr when unreadable.
  SDL_Surface* surface(const std::string& path);
  void setErrorSink(std::function<void(const std::string&)> fn) { error_ = std::move(fn); }
  std::size_t decodedBytes() const;

  // Reads the size from a PNG or JPEG header.
  static bool headerSize(const std::string& file, Size& out);

 private:
  std::string dir_;
  std::map<std::string, Size> sizes_;
  std::map<std::string, SDL_Surface*> surfaces_;
  std::function<void(const std::string&)> error_;
};

}  // namespace eng
