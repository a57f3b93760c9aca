#include "render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "fonts.h"
#include "images.h"

namespace eng {

namespace {
constexpr Ms kKeepUnused = 3000;  // ms a texture stays after it was last drawn
}

Painter::~Painter() {
  for (auto* cache : {&textures_, &memoryTextures_})
    for (auto& [k, t] : *cache)
      if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [k, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
}

const Painter::Tex& Painter::cached(std::map<std::string, Tex>& cache, const std::string& key, Ms now,
                                    const std::function<SDL_Surface*()>& decode) {
  auto it = cache.find(key);
  if (it == cache.end()) {
    Tex t;
    // The decoded pixels are needed only to make the texture; they go at once.
    if (SDL_Surface* s = decode()) {
      t.hasAlpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format) || s->format->Amask != 0;
      t.texture = SDL_CreateTextureFromSurface(r_, s);
      t.width = s->w;
      t.height = s->h;
      SDL_FreeSurface(s);
    }
    it = cache.emplace(key, t).first;
  }
  it->second.lastUsed = now;
  it->second.lastFrame = frame_;
  return it->second;
}

const Painter::Tex& Painter::fileTexture(const std::string& path, Ms now) {
  return cached(textures_, "file:" + path, now, [&] { return images_.take(images_.drawnFile(path)); });
}

const Painter::Tex& Painter::texture(const Image& image, Ms now) {
  if (!image.inMemory()) return fileTexture(image.path(), now);
  return cached(memoryTextures_, image.key(), now, [&]() -> SDL_Surface* {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const auto& px = image.rgba();
    const std::size_t row = std::size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(static_cast<Uint8*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch), px.data() + std::size_t(y) * row,
                  row);
    return s;
  });
}

void Painter::evict(Ms now) {
  for (auto it = memoryTextures_.begin(); it != memoryTextures_.end();) {
    if (it->second.lastFrame + 1 < frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = memoryTextures_.erase(it);
    } else {
      ++it;
    }
  }
  if (now - lastEvict_ < 1000) return;
  lastEvict_ = now;
  auto sweep = [now](auto& textures) {
    for (auto it = textures.begin(); it != textures.end();) {
      if (now - it->second.lastUsed > kKeepUnused) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(textures_);
  sweep(texts_);
}

std::size_t Painter::textureBytes() const {
  std::size_t total = 0;
  for (const auto* cache : {&textures_, &memoryTextures_})
    for (const auto& [key, t] : *cache)
      if (t.texture) total += std::size_t(t.width) * std::size_t(t.height) * 4;
  return total;
}

void Painter::drawQuad(const Tex* t, const Rect& src, const Affine& m, float w, float h, Color mod) {
  SDL_Texture* tex = t ? t->texture : nullptr;
  if (tex) {
    // Opaque pictures drawn at full alpha need no blending, which the software renderer makes costly.
    bool blend = t->hasAlpha || mod.a < 1;
    SDL_SetTextureBlendMode(tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  }
  auto u8 = [](float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  if (m.axisAligned()) {
    // Plain (possibly mirrored) rectangle: the renderer's fast path.
    Point p0 = m.apply({0, 0});
    Point p1 = m.apply({w, h});
    SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    if (!tex) {
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, u8(mod.r), u8(mod.g), u8(mod.b), u8(mod.a));
      SDL_RenderFillRectF(r_, &dst);
      return;
    }
    int flip = SDL_FLIP_NONE;
    if (m.a < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (m.d < 0) flip |= SDL_FLIP_VERTICAL;
    SDL_Rect s{int(src.x), int(src.y), int(src.width), int(src.height)};
    SDL_SetTextureColorMod(tex, u8(mod.r), u8(mod.g), u8(mod.b));
    SDL_SetTextureAlphaMod(tex, u8(mod.a));
    if (flip == SDL_FLIP_NONE)
      SDL_RenderCopyF(r_, tex, &s, &dst);  // the renderer's plain path is the fastest
    else
      SDL_RenderCopyExF(r_, tex, &s, &dst, 0, nullptr, SDL_RendererFlip(flip));
    return;
  }
  // Rotated or sheared: two triangles.
  int tw = 1, th = 1;
  if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  SDL_Color c{u8(mod.r), u8(mod.g), u8(mod.b), u8(mod.a)};
  Point corners[4] = {m.apply({0, 0}), m.apply({w, 0}), m.apply({w, h}), m.apply({0, h})};
  float u0 = src.x / float(tw), v0 = src.y / float(th);
  float u1 = (src.x + src.width) / float(tw), v1 = (src.y + src.height) / float(th);
  SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{SDL_FPoint{corners[i].x, corners[i].y}, c, uv[i]};
  int idx[6] = {0, 1, 2, 0, 2, 3};
  if (tex) {
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  SDL_RenderGeometry(r_, tex, v, 4, idx, 6);
}

void Painter::draw(const Display& display, const StageMetrics& stage, float pixelScale) {
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  Affine toPixels;
  toPixels.a = stage.scaleX * pixelScale;
  toPixels.d = stage.scaleY * pixelScale;
  toPixels.tx = stage.offsetX * pixelScale;
  toPixels.ty = stage.offsetY * pixelScale;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  drawTree(display, toPixels, SDL_Rect{0, 0, w, h}, true);
}

void Painter::drawTree(const Display& display, const Affine& toPixels, const SDL_Rect& bounds, bool withSystemLayer) {
  Ms now = display.now();
  ++frame_;
  evict(now);
  const Rect* lastClip = nullptr;
  SDL_RenderSetClipRect(r_, &bounds);
  display.walk([&](const detail::NodeImpl& n, const Affine& world, float alpha, const Rect* clip) {
    if (clip != lastClip) {
      // A clipped group's rectangle, in pixels, within the drawing's bounds.
      SDL_Rect px = bounds;
      if (clip) {
        Point p0 = toPixels.apply({clip->x, clip->y}), p1 = toPixels.apply({clip->right(), clip->bottom()});
        int l = std::max(bounds.x, int(std::lround(std::min(p0.x, p1.x))));
        int t = std::max(bounds.y, int(std::lround(std::min(p0.y, p1.y))));
        int r = std::min(bounds.x + bounds.w, int(std::lround(std::max(p0.x, p1.x))));
        int b = std::min(bounds.y + bounds.h, int(std::lround(std::max(p0.y, p1.y))));
        px = SDL_Rect{l, t, std::max(0, r - l), std::max(0, b - t)};
      }
      SDL_RenderSetClipRect(r_, &px);
      lastClip = clip;
    }
    Affine m = world.then(toPixels);
    switch (n.kind) {
      case NodeKind::Picture: {
        if (n.missing) return;
        const Tex& t = texture(n.image, now);
        if (!t.texture) return;
        Color mod = n.color;
        mod.a = alpha * n.color.a;
        drawQuad(&t, Rect{0, 0, float(t.width), float(t.height)}, m, n.width, n.height, mod);
        break;
      }
      case NodeKind::Box: {
        Color c = n.color;
        c.a *= alpha;
        drawQuad(nullptr, Rect{}, m, n.width, n.height, c);
        break;
      }
      case NodeKind::Text: {
        if (n.text.empty()) return;
        TextKey key{n.style.font, int(std::lround(n.style.size)), int(n.style.wrapWidth), int(n.style.align), n.text};
        auto it = texts_.find(key);
        if (it == texts_.end()) {
          Tex t;
          if (SDL_Surface* s = fonts_.render(n.style, n.text)) {
            t.texture = SDL_CreateTextureFromSurface(r_, s);
            SDL_FreeSurface(s);
          }
          it = texts_.emplace(key, t).first;
        }
        it->second.lastUsed = now;
        const Tex& t = it->second;
        if (!t.texture) return;
        int tw = 0, th = 0;
        SDL_QueryTexture(t.texture, nullptr, nullptr, &tw, &th);
        Color c = n.color;
        c.a *= alpha;
        // Wrapped text is as wide as its wrap width; the rendered lines may be narrower.
        drawQuad(&t, Rect{0, 0, float(tw), float(th)}, m, float(tw), float(th), c);
        break;
      }
      case NodeKind::Sprite: {
        const SheetFrame* f = detail::currentFrame(n, now);
        if (!f || f->blank() || !n.sprite.sheet) return;
        const Tex& t = fileTexture(n.sprite.sheet->image, now);
        if (!t.texture) return;
        Rect d = f->drawn();
        Affine atFrame;
        atFrame.tx = d.x;
        atFrame.ty = d.y;
        drawQuad(&t, Rect{float(f->x), float(f->y), float(f->width), float(f->height)}, atFrame.then(m), d.width,
                 d.height, Color{1, 1, 1, alpha});
        break;
      }
      case NodeKind::Group:
        break;
    }
  }, withSystemLayer);
  SDL_RenderSetClipRect(r_, nullptr);
}

bool renderToPng(const Display& display, const StageMetrics& stage, Images& images, Fonts& fonts,
                 const std::string& file) {
  int w = std::max(1, stage.screenWidth), h = std::max(1, stage.screenHeight);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  bool ok = false;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface)) {
    {
      Painter painter(r, images, fonts);
      painter.draw(display, stage);
      SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    ok = IMG_SavePNG(surface, file.c_str()) == 0;
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace eng

namespace eng {

Capturer::~Capturer() { drop(); }

void Capturer::drop() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  renderer_ = nullptr;
  surface_ = nullptr;
}

Image Capturer::region(const Display& display, const Rect& area, const Rect& screen, float density) {
  const int w = std::max(1, int(std::lround(area.width * density)));
  const int h = std::max(1, int(std::lround(area.height * density)));
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);  // transparent
  // The part of the rectangle on the screen, in the picture's pixels.
  auto px = [&](float v, float origin) { return int(std::lround((v - origin) * density)); };
  const int l = std::clamp(px(screen.x, area.x), 0, w), t = std::clamp(px(screen.y, area.y), 0, h);
  const int r = std::clamp(px(screen.right(), area.x), 0, w), b = std::clamp(px(screen.bottom(), area.y), 0, h);
  if (r > l && b > t) {
    // The screen is drawn into a surface of its own size, of which the part in the rectangle is read.
    const int sw = std::max(1, int(std::ceil(screen.width * density)) + 1);
    const int sh = std::max(1, int(std::ceil(screen.height * density)) + 1);
    if (!surface_ || surface_->w != sw || surface_->h != sh) {
      drop();
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_RGBA32);
      renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
      if (!renderer_) {
        drop();
        return Image();
      }
      painter_ = std::make_unique<Painter>(renderer_, images_, fonts_);
    }
    // Content to surface pixels: the rectangle's on-screen part lands at the same pixels it has
    // in the picture, shifted by where the screen starts within the rectangle.
    const float ox = float(px(screen.x, area.x)), oy = float(px(screen.y, area.y));
    Affine toPixels{density, 0, 0, density, -area.x * density - ox, -area.y * density - oy};
    SDL_Rect bounds{l - int(ox), t - int(oy), r - l, b - t};
    SDL_FillRect(surface_, &bounds, 0);
    painter_->drawTree(display, toPixels, bounds, false);
    SDL_RenderPresent(renderer_);
    const std::size_t row = std::size_t(r - l) * 4;
    for (int y = t; y < b; ++y)
      std::memcpy(rgba.data() + (std::size_t(y) * std::size_t(w) + std::size_t(l)) * 4,
                  static_cast<const Uint8*>(surface_->pixels) + std::size_t(y - int(oy)) * std::size_t(surface_->pitch) +
                      std::size_t(l - int(ox)) * 4,
                  row);
  }
  return Image::pixels(w, h, std::move(rgba), density);
}

}  // namespace eng
