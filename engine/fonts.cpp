/*
 * Turns a family name and a point size into an open SDL_ttf font, and uses it to measure text or
 * rasterise it. Measuring and rendering both go through font(), which asks fileFor() for a path
 * and keeps the handle, so a pair of family and rounded size is opened once and stays open until
 * destruction. When SDL_ttf did not start, font() gives null: measuring then estimates and
 * rendering returns nothing.
 */
#include "fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>

namespace eng {

namespace {
const char* kFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Whether fontconfig was asked since the last engine's fonts went: its configuration is then freed
// with them (fontconfig loads it again when the next engine asks).
bool g_fontconfigUsed = false;
}

Fonts::Fonts() { ok_ = TTF_Init() == 0; }

Fonts::~Fonts() {
  // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit. Null
  // entries are remembered failures.
  for (auto& [k, f] : open_)
    if (f) TTF_CloseFont(f);
  if (ok_) TTF_Quit();
  if (g_fontconfigUsed) {
    FcFini();
    g_fontconfigUsed = false;
  }
}

std::string Fonts::fileFor(const std::string& family) {
  auto it = files_.find(family);
  if (it != files_.end()) return it->second;
  std::string file = kFallback;
  g_fontconfigUsed = true;
  if (FcPattern* pat = FcPatternCreate()) {
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
      FcChar8* path = nullptr;
      // The path belongs to the match, so it is copied into `file` before the pattern is
      // destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  files_[family] = file;
  return file;
}

TTF_Font* Fonts::font(const std::string& family, int size) {
  if (!ok_) return nullptr;
  size = std::max(size, 1);
  auto key = std::make_pair(family, size);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fileFor(family).c_str(), size);
  if (!f) f = TTF_OpenFont(kFallback, size);
  // A failure is stored too, so a font that cannot be opened is not tried again on every call.
  open_[key] = f;
  return f;
}

Size Fonts::measure(const TextStyle& style, const std::string& text) {
  TTF_Font* f = font(style.font, int(std::lround(style.size)));
  // Estimates half the size per byte: 10 bytes at size 16 give 80 x 16.
  if (!f) return Size{int(float(text.size()) * style.size / 2), int(style.size)};
  if (text.empty()) return Size{0, TTF_FontLineSkip(f)};
  if (style.wrapWidth > 0) {
    // Wrapped text is measured by rendering it, so line breaks match those of render(). The
    // minimum of 1 keeps a width such as 0.4 from truncating to 0.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    Uint32(std::max(1.f, style.wrapWidth)));
    if (!s) return Size{int(style.wrapWidth), TTF_FontLineSkip(f)};
    Size out{s->w, s->h};
    SDL_FreeSurface(s);
    return out;
  }
  int w = 0, h = 0;
  TTF_SizeUTF8(f, text.c_str(), &w, &h);
  return Size{w, h};
}

SDL_Surface* Fonts::render(const TextStyle& style, const std::string& text) {
  TTF_Font* f = font(style.font, int(std::lround(style.size)));
  if (!f || text.empty()) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  if (style.wrapWidth > 0) {
#if SDL_TTF_VERSION_ATLEAST(2, 0, 18)
    // Alignment is state of the shared font handle, so it is set before each wrapped rendering.
    TTF_SetFontWrappedAlign(f, style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                               : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_LEFT);
#endif
    return TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(std::max(1.f, style.wrapWidth)));
  }
  return TTF_RenderUTF8_Blended(f, text.c_str(), white);
}

}  // namespace eng
