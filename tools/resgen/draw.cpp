/*
 * Turns names and sizes into SDL surfaces. A hash of the name picks the base colour, the shapes
 * are filled rectangles in shades of it, and captions come from TextRenderer, which fits them to a
 * box. drawPicture and drawSheet each build a new surface and hand its ownership to the caller.
 * What their calls share is the font inside the TextRenderer, so concurrent calls take turns at
 * text while each draws on its own surface.
 */
#include "draw.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace resgen {

// The multiplication wraps modulo 2^64. Passing an earlier result as the seed continues that hash,
// as if both inputs had been joined.
std::uint64_t stableHash(std::string_view data, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (unsigned char c : data) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Takes hue, saturation and value from separate parts of the hash and converts them from HSV to
// RGB. Hue 90 falls in sector 1 with x = c * 0.5, so green is full and red is half of it.
SDL_Color colourFor(std::string_view name) {
  std::uint64_t h = stableHash(name);
  double hue = static_cast<double>(h % 360);
  double sat = 0.45 + static_cast<double>((h >> 16) % 25) / 100.0;
  double val = 0.78 + static_cast<double>((h >> 32) % 17) / 100.0;
  double c = val * sat;
  double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
  double m = val - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue / 60.0)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  // The sum v + m never exceeds val, which is at most 0.94, so the result fits a byte without
  // clamping.
  auto byte = [&](double v) { return static_cast<Uint8>(std::lround((v + m) * 255.0)); };
  return {byte(r), byte(g), byte(b), 255};
}

namespace {

// The alpha of the input colour is dropped; the result takes the alpha argument.
SDL_Color shade(SDL_Color c, double factor, Uint8 alpha = 255) {
  auto ch = [&](Uint8 v) { return static_cast<Uint8>(std::clamp(std::lround(v * factor), 0L, 255L)); };
  return {ch(c.r), ch(c.g), ch(c.b), alpha};
}

SDL_Color lighten(SDL_Color c, double amount) {
  auto ch = [&](Uint8 v) { return static_cast<Uint8>(std::lround(v + (255 - v) * amount)); };
  return {ch(c.r), ch(c.g), ch(c.b), 255};
}

SDL_Color inkFor(SDL_Color fill) {
  double luminance = 0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b;
  return luminance > 150 ? SDL_Color{25, 25, 35, 255} : SDL_Color{255, 255, 255, 255};
}

void fill(SDL_Surface* s, const SDL_Rect& r, SDL_Color c) {
  // SDL_FillRect overwrites pixels, alpha included, instead of blending, and it respects the clip
  // rectangle of the surface.
  SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
}

void border(SDL_Surface* s, const SDL_Rect& r, int t, SDL_Color c) {
  // Capping at half of each side keeps opposite strips from overlapping. A rectangle one pixel
  // wide gets t = 0 and so no border.
  t = std::min({t, r.w / 2, r.h / 2});
  if (t < 1) return;
  fill(s, {r.x, r.y, r.w, t}, c);
  fill(s, {r.x, r.y + r.h - t, r.w, t}, c);
  fill(s, {r.x, r.y, t, r.h}, c);
  fill(s, {r.x + r.w - t, r.y, t, r.h}, c);
}

// Blits text centred on (cx, cy).
void blitCentred(SDL_Surface* dst, SDL_Surface* text, int cx, int cy) {
  SDL_Rect at{cx - text->w / 2, cy - text->h / 2, text->w, text->h};
  SDL_BlitSurface(text, nullptr, dst, &at);
}

SurfacePtr newSurface(int w, int h) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) throw std::runtime_error(std::string("cannot make a surface: ") + SDL_GetError());
  // Zero is transparent black in this format, so whatever is not drawn later stays transparent.
  SDL_FillRect(s.get(), nullptr, 0);
  return s;
}

}  // namespace

std::string findFontFile(const std::string& family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) throw std::runtime_error("fontconfig cannot load its configuration");
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pattern) {
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. The
    // match is the closest font, so it may belong to another family.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
      FcChar8* path = nullptr;
      // The path belongs to the match, so it is copied into file before the match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  if (file.empty() || !std::filesystem::exists(file))
    throw std::runtime_error("fontconfig finds no font for '" + family + "'");
  return file;
}

TextRenderer::TextRenderer(const std::string& fontFile) {
  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  font_ = TTF_OpenFont(fontFile.c_str(), 48);
  if (!font_) {
    // A constructor that throws gets no destructor call, so SDL_ttf is shut down here. The message
    // is copied first, before TTF_Quit runs.
    std::string err = TTF_GetError();
    TTF_Quit();
    throw std::runtime_error("cannot open font " + fontFile + ": " + err);
  }
}

TextRenderer::~TextRenderer() {
  TTF_CloseFont(font_);
  TTF_Quit();
}

SurfacePtr TextRenderer::render(std::string_view text, int maxW, int maxH, SDL_Color colour) {
  constexpr int kMeasureSize = 48;
  constexpr int kSmallest = 6;
  if (text.empty() || maxW < kSmallest || maxH < kSmallest) return nullptr;
  std::string s(text);
  // The size is state of the shared font, so the lock has to span measuring, resizing and
  // rendering.
  std::lock_guard lock(mutex_);
  int w = 0, h = 0;
  if (TTF_SetFontSize(font_, kMeasureSize) != 0 || TTF_SizeUTF8(font_, s.c_str(), &w, &h) != 0 || w <= 0 ||
      h <= 0)
    return nullptr;
  // Measures at size 48 and scales by the tighter side. Text of 240x56 in a box of 120x100 gives a
  // scale of 0.5 and so size 24.
  double scale = std::min(double(maxW) / w, double(maxH) / h);
  int size = std::min(400, static_cast<int>(kMeasureSize * scale));
  if (size < kSmallest) return nullptr;
  if (TTF_SetFontSize(font_, size) != 0) return nullptr;
  // A failed rendering also ends up as a null pointer, so callers have to test the result.
  return SurfacePtr(TTF_RenderUTF8_Blended(font_, s.c_str(), colour));
}

SurfacePtr drawPicture(const Picture& picture, TextRenderer& text) {
  const int w = picture.size.w, h = picture.size.h;
  SurfacePtr s = newSurface(w, h);
  SDL_Color base = colourFor(picture.path);
  fill(s.get(), {0, 0, w, h}, base);
  // The border is 1/25 of the shorter side, within 1 to 16. At 200x100, t is 4 and the lighter
  // panel starts 8 pixels in, measuring 184x84.
  int t = std::clamp(std::min(w, h) / 25, 1, 16);
  fill(s.get(), {t * 2, t * 2, w - t * 4, h - t * 4}, lighten(base, 0.18));
  border(s.get(), {0, 0, w, h}, t, shade(base, 0.55));

  std::string name = std::filesystem::path(picture.path).stem().string();
  std::string size = std::to_string(w) + "x" + std::to_string(h);
  SDL_Color ink = inkFor(base);
  int innerW = w - t * 6;
  // The size line is rendered before the name because its height decides how far the name moves
  // up. Either may be null on small pictures and is then left out.
  SurfacePtr sub = text.render(size, innerW / 2, h / 7, ink);
  int subH = sub ? sub->h : 0;
  if (SurfacePtr label = text.render(name, innerW, h * 2 / 5, ink)) blitCentred(s.get(), label.get(), w / 2, h / 2 - subH / 2);
  if (sub) blitCentred(s.get(), sub.get(), w / 2, h - t * 3 - sub->h / 2 - 1);
  return s;
}

SurfacePtr drawSheet(const Sheet& sheet, const SheetPlan& plan, TextRenderer& text) {
  SurfacePtr image = newSurface(plan.image.w, plan.image.h);
  const SDL_Color base = colourFor(sheet.name);
  for (size_t i = 0; i < plan.pictures.size(); ++i) {
    const SheetPicture& pic = plan.pictures[i];
    if (pic.kind == PictureKind::Blank) continue;  // left fully transparent
    // The pictures and packed vectors of the plan run in parallel: the same index must mean the
    // same picture in both.
    const Rect& at = plan.packed[i];
    SDL_Rect r{at.x, at.y, at.w, at.h};
    // Clipping to the frame keeps its text from spilling into neighbouring frames.
    SDL_SetClipRect(image.get(), &r);
    SDL_Color body = pic.kind == PictureKind::Full ? shade(base, 0.85) : shade(base, 1.0, 215);
    fill(image.get(), r, body);
    int t = std::clamp(std::min(r.w, r.h) / 30, 1, 4);
    border(image.get(), r, t, shade(base, 0.5));
    if (r.h >= 12 && r.w > 2 * t) {  // progress bar: how far into the sheet this frame is
      int barH = std::max(2, r.h / 14);
      // Multiplying before dividing keeps the integer fraction: an inner width of 100 at frame 3
      // of 12 gives 25. The frame count must not be zero.
      int barW = (r.w - 2 * t) * pic.frame / sheet.frameCount;
      fill(image.get(), {r.x + t, r.y + r.h - t - barH, barW, barH}, lighten(base, 0.6));
    }
    SDL_Color ink = inkFor(base);
    std::string number = std::to_string(pic.frame);
    if (r.w >= 24 && r.h >= 20) {
      SurfacePtr title = text.render(sheet.name, r.w - 2 * t - 4, r.h / 4, ink);
      int titleH = title ? title->h : 0;
      SurfacePtr num = text.render(number, r.w * 3 / 5, r.h * 2 / 5, ink);
      int numH = num ? num->h : 0;
      // A missing line counts as height 0, so the remaining one is still centred.
      int top = r.y + (r.h - titleH - numH) / 2;
      if (title) blitCentred(image.get(), title.get(), r.x + r.w / 2, top + titleH / 2);
      if (num) blitCentred(image.get(), num.get(), r.x + r.w / 2, top + titleH + numH / 2);
    } else if (SurfacePtr num = text.render(number, r.w - 2, r.h - 2, ink)) {
      blitCentred(image.get(), num.get(), r.x + r.w / 2, r.y + r.h / 2);
    }
  }
  SDL_SetClipRect(image.get(), nullptr);
  return image;
}

}  // namespace resgen
