// Drawing the stand-in pictures and sheet images with SDL surfaces and SDL_ttf.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "manifest.hpp"
#include "sheet_plan.hpp"

namespace resgen {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Path of the font file that fontconfig picks for a family name; throws if none.
std::string findFontFile(const std::string& family);

// Renders text fitted into a box. One font shared by all threads, behind a lock.
class TextRenderer {
 public:
  explicit TextRenderer(const std::string& fontFile);  // throws std::runtime_error
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // The text as large as fits maxW x maxH; null when even small print would not fit.
  SurfacePtr render(std::string_view text, int maxW, int maxH, SDL_Color colour);

 private:
  std::mutex mutex_;
  TTF_Font* font_ = nullptr;
};

// 64-bit FNV-1a, stable across runs and builds.
std::uint64_t stableHash(std::string_view data, std::uint64_t seed = 0xcbf29ce484222325ULL);

// A colour that belongs to a name: the same name always gives the same colour.
SDL_Color colourFor(std::string_view name);

// A picture of exactly the given size: coloured fill, border, file name written on it.
SurfacePtr drawPicture(const Picture& picture, TextRenderer& text);

// The sheet image: every picture of the plan at its packed place; blank pictures transparent.
SurfacePtr drawSheet(const Sheet& sheet, const SheetPlan& plan, TextRenderer& text);

}  // namespace resgen
