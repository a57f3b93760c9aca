#include "images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace eng {

Images::~Images() = default;

bool Images::headerSize(const std::string& file, Size& out) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  unsigned char h[32] = {};
  std::size_t n = std::fread(h, 1, sizeof h, f);
  bool ok = false;
  if (n >= 24 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G') {
    out.width = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
    out.height = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
    ok = out.width > 0 && out.height > 0;
  } else if (n >= 4 && h[0] == 0xFF && h[1] == 0xD8) {
    // Walk the JPEG markers to the first start-of-frame.
    std::fseek(f, 2, SEEK_SET);
    for (;;) {
      int c = std::fgetc(f);
      if (c != 0xFF) break;
      int marker = std::fgetc(f);
      while (marker == 0xFF) marker = std::fgetc(f);
      if (marker == EOF) break;
      int hi = std::fgetc(f), lo = std::fgetc(f);
      if (hi == EOF || lo == EOF) break;
      int len = (hi << 8) | lo;
      bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        unsigned char b[5];
        if (std::fread(b, 1, 5, f) != 5) break;
        out.height = (b[1] << 8) | b[2];
        out.width = (b[3] << 8) | b[4];
        ok = out.width > 0 && out.height > 0;
        break;
      }
      if (len < 2 || std::fseek(f, len - 2, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(f);
  return ok;
}

Size Images::size(const std::string& path) {
  auto it = sizes_.find(path);
  if (it != sizes_.end()) return it->second;
  Size s;
  std::string file = dir_ + "/" + path;
  if (!headerSize(file, s)) {
    if (SDL_Surface* surf = take(path)) {
      s = Size{surf->w, surf->h};
      SDL_FreeSurface(surf);
    } else {
      s = Size{};
    }
  }
  sizes_[path] = s;
  return s;
}

SDL_Surface* Images::decodeFile(const std::string& resourcesDir, const std::string& path, std::string& why) {
  std::string file = resourcesDir + "/" + path;
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) why = IMG_GetError();
  return s;
}

SDL_Surface* Images::decoded(const std::string& path, SDL_Surface* s, const std::string& why, double ms) {
  decodeMs_ += ms;
  if (!s) {
    if (failed_.insert(path).second && error_) error_("cannot load picture " + path + ": " + why);
    return nullptr;
  }
  decodedBytes_ += std::size_t(s->pitch) * std::size_t(s->h);
  ++decodedCount_;
  return s;
}

SDL_Surface* Images::take(const std::string& path) {
  if (failed_.count(path)) return nullptr;
  std::string why;
  Uint64 t0 = SDL_GetPerformanceCounter();
  SDL_Surface* s = decodeFile(dir_, path, why);
  double ms = double(SDL_GetPerformanceCounter() - t0) * 1000.0 / double(SDL_GetPerformanceFrequency());
  return decoded(path, s, why, ms);
}

namespace {

bool surfacePixels(SDL_Surface* s, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!conv) return false;
  width = conv->w;
  height = conv->h;
  const std::size_t row = std::size_t(width) * 4;
  rgba.resize(row * std::size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(rgba.data() + std::size_t(y) * row,
                static_cast<const std::uint8_t*>(conv->pixels) + std::size_t(y) * std::size_t(conv->pitch), row);
  SDL_FreeSurface(conv);
  return true;
}

}  // namespace

Image Images::load(const std::string& path) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  if (!pixelsOf(Image::file(path), w, h, rgba)) return Image();
  return Image::pixels(w, h, std::move(rgba));
}

bool Images::pixelsOf(const Image& image, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  if (image.empty()) return false;
  if (image.inMemory()) {
    width = image.width();
    height = image.height();
    rgba = image.rgba();
    return true;
  }
  SDL_Surface* s = take(image.path());
  if (!s) return false;
  bool ok = surfacePixels(s, width, height, rgba);
  SDL_FreeSurface(s);
  return ok;
}

void Images::setVariant(std::string suffix, bool use) {
  variantSuffix_ = std::move(suffix);
  useVariant_ = use && !variantSuffix_.empty();
  drawn_.clear();
}

const std::string& Images::drawnFile(const std::string& path) {
  if (!useVariant_) return path;
  auto it = drawn_.find(path);
  if (it != drawn_.end()) return it->second;
  std::string variant;
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    variant = path.substr(0, dot) + variantSuffix_ + path.substr(dot);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir_ + "/" + variant, ec)) variant.clear();
  }
  return drawn_.emplace(path, variant.empty() ? path : variant).first->second;
}

}  // namespace eng
