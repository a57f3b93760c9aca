/*
 * Answers how large a picture file is and hands out its decoded pixels, with the header check
 * always ahead of the decoder. take() asks for the size first, decodes the file, then passes the
 * result to decoded(), which compares it with the declared size and does the counting. Sizes,
 * failures and variant choices are remembered by resource path, so later changes to a file on disk
 * may go unnoticed.
 */
#include "images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace eng {

Images::~Images() = default;

// `out` is meaningful only when this returns true: a JPEG frame with a zero side writes it and
// still fails.
bool Images::headerSize(const std::string& file, Size& out) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  unsigned char h[32] = {};
  std::size_t n = std::fread(h, 1, sizeof h, f);
  bool ok = false;
  // 24 bytes are needed because the height occupies bytes 20 to 23.
  if (n >= 24 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G') {
    auto be32 = [&](int at) {
      return (std::uint32_t(h[at]) << 24) | (std::uint32_t(h[at + 1]) << 16) | (std::uint32_t(h[at + 2]) << 8) |
             std::uint32_t(h[at + 3]);
    };
    std::uint32_t w = be32(16), ht = be32(20);
    // PNG allows up to 2^31 - 1 on a side.
    ok = w > 0 && ht > 0 && w <= 0x7fffffffu && ht <= 0x7fffffffu;
    if (ok) out = Size{int(w), int(ht)};
  } else if (n >= 4 && h[0] == 0xFF && h[1] == 0xD8) {
    // Walk the JPEG markers to the first start-of-frame, skipping stray bytes between markers as
    // decoders do.
    std::fseek(f, 2, SEEK_SET);
    for (;;) {
      int c = std::fgetc(f);
      if (c == EOF) break;
      if (c != 0xFF) continue;
      int marker = std::fgetc(f);
      while (marker == 0xFF) marker = std::fgetc(f);
      if (marker == EOF || marker == 0xD9 || marker == 0xDA) break;  // end, or image data first
      // These markers stand alone. Reading a length after them would swallow the bytes of the next
      // marker.
      if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
      int hi = std::fgetc(f), lo = std::fgetc(f);
      if (hi == EOF || lo == EOF) break;
      int len = (hi << 8) | lo;
      // C4, C8 and CC lie within the range of frame markers but do not start a frame, so they are
      // skipped by their length like other segments.
      bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        unsigned char b[5];
        if (std::fread(b, 1, 5, f) != 5) break;
        // b[0] is the sample precision. Height comes before width, high byte first: 0x02 0x80 is
        // 640.
        out.height = (b[1] << 8) | b[2];
        out.width = (b[3] << 8) | b[4];
        ok = out.width > 0 && out.height > 0;
        break;
      }
      // The length counts its own two bytes, already read: a length of 16 leaves 14 to skip. Less
      // than 2 would seek backwards.
      if (len < 2 || std::fseek(f, len - 2, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(f);
  return ok;
}

void Images::refuse(const std::string& path, const std::string& why) {
  // insert() reports whether the path is new, so only the first failure of a picture reaches the
  // error sink.
  if (!failed_.insert(path).second) return;
  if (error_) error_("cannot load picture " + path + ": " + why);
}

bool Images::decodable(const std::string& file, Size& out, std::string& why) {
  Size s;
  if (!headerSize(file, s)) {
    why = "not a readable PNG or JPEG file";
    return false;
  }
  // Both limits matter: 8192 x 8192 passes on each side but has twice the pixels allowed. The
  // product is widened first because two int sides could overflow.
  if (s.width > kMaxPictureSide || s.height > kMaxPictureSide ||
      static_cast<long long>(s.width) * s.height > kMaxPicturePixels) {
    why = "it declares " + std::to_string(s.width) + " x " + std::to_string(s.height) +
          " pixels, more than a picture may have";
    return false;
  }
  out = s;
  return true;
}

Size Images::checkedSize(const std::string& path) {
  if (failed_.count(path)) return Size{};
  Size s;
  std::string why;
  if (!decodable(dir_ + "/" + path, s, why)) {
    refuse(path, why);
    return Size{};
  }
  return s;
}

Size Images::size(const std::string& path) {
  auto it = sizes_.find(path);
  if (it != sizes_.end()) return it->second;
  Size s = checkedSize(path);
  // A refused picture is stored as {0,0}, so its header is not read again.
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
  // This may refuse the picture itself. The mismatch below then follows, and its second refuse()
  // stays silent.
  Size declared = size(path);
  if (!s || s->w != declared.width || s->h != declared.height) {
    std::string reason = s ? "its pixels do not match its declared size" : why;
    // The surface is owned here once passed in, so a rejected one is freed before null is
    // returned.
    if (s) SDL_FreeSurface(s);
    refuse(path, reason);
    return nullptr;
  }
  // Counts the pitch, not the width, so row padding is included.
  decodedBytes_ += std::size_t(s->pitch) * std::size_t(s->h);
  ++decodedCount_;
  return s;
}

SDL_Surface* Images::take(const std::string& path) {
  // Refused or unreadable pictures are reported once, by their size or their decoding.
  if (!usable(path)) return nullptr;
  std::string why;
  Uint64 t0 = SDL_GetPerformanceCounter();
  SDL_Surface* s = decodeFile(dir_, path, why);
  double ms = double(SDL_GetPerformanceCounter() - t0) * 1000.0 / double(SDL_GetPerformanceFrequency());
  return decoded(path, s, why, ms);
}

Image imageOfSurface(SDL_Surface* s) {
  SDL_Surface* conv = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (!conv) return Image();
  const std::size_t row = std::size_t(conv->w) * 4;
  std::vector<std::uint8_t> rgba(row * std::size_t(conv->h));
  // Copied row by row because the pitch may exceed width * 4, while Image::pixels accepts only
  // unpadded rows.
  for (int y = 0; y < conv->h; ++y)
    std::memcpy(rgba.data() + std::size_t(y) * row,
                static_cast<const std::uint8_t*>(conv->pixels) + std::size_t(y) * std::size_t(conv->pitch), row);
  Image out = Image::pixels(conv->w, conv->h, std::move(rgba));
  SDL_FreeSurface(conv);
  return out;
}

Image Images::load(const std::string& path) {
  SDL_Surface* s = take(path);
  Image out = imageOfSurface(s);
  // imageOfSurface() frees only its own converted copy, so the surface from take() is freed here.
  if (s) SDL_FreeSurface(s);
  return out;
}

Image Images::withPixels(const Image& image) {
  if (image.empty() || image.inMemory()) return image;
  return load(image.path());
}

void Images::setVariant(std::string suffix, bool use) {
  variantSuffix_ = std::move(suffix);
  useVariant_ = use && !variantSuffix_.empty();
  // Remembered choices were made with the old suffix and must be looked up again. This also ends
  // the life of references returned by drawnFile().
  drawn_.clear();
}

const std::string& Images::drawnFile(const std::string& path) {
  if (!useVariant_) return path;
  auto it = drawn_.find(path);
  if (it != drawn_.end()) return it->second;
  std::string variant;
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  // The dot must follow the last slash: in "a.b/c" it belongs to the folder, so there is no
  // extension and no variant.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    variant = path.substr(0, dot) + variantSuffix_ + path.substr(dot);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir_ + "/" + variant, ec)) variant.clear();
  }
  // Pictures without a variant are stored as themselves, which saves another look at the disk. Map
  // entries stay put as others are added, so the reference holds until setVariant().
  return drawn_.emplace(path, variant.empty() ? path : variant).first->second;
}

}  // namespace eng
