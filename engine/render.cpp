#include "render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <tuple>

#include "fonts.h"
#include "images.h"

namespace eng {

namespace {
constexpr Ms kKeepUnused = 3000;  // ms a texture stays after it was last drawn
}

Painter::~Painter() {
  for (auto& [k, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [k, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
}

const Painter::Tex& Painter::texture(const std::string& path, Ms now) {
  auto it = textures_.find(path);
  if (it == textures_.end()) {
    Tex t;
    // The decoded pixels are needed only to make the texture; the image store lets them go.
    if (SDL_Surface* s = images_.take(path)) {
      t.hasAlpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format) || s->format->Amask != 0;
      t.texture = SDL_CreateTextureFromSurface(r_, s);
      SDL_FreeSurface(s);
    }
    it = textures_.emplace(path, t).first;
  }
  it->second.lastUsed = now;
  return it->second;
}

void Painter::evict(Ms now) {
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
  for (const auto& [path, t] : textures_) {
    int w = 0, h = 0;
    if (t.texture && SDL_QueryTexture(t.texture, nullptr, nullptr, &w, &h) == 0) total += std::size_t(w) * std::size_t(h) * 4;
  }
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
  Ms now = display.now();
  evict(now);
  display.walk([&](const detail::NodeImpl& n, const Affine& world, float alpha) {
    Affine m = world.then(toPixels);
    switch (n.kind) {
      case NodeKind::Picture: {
        if (n.missing) return;
        const Tex& t = texture(n.path, now);
        if (!t.texture) return;
        Size s = images_.size(n.path);
        Color mod = n.color;
        mod.a = alpha * n.color.a;
        drawQuad(&t, Rect{0, 0, float(s.width), float(s.height)}, m, n.width, n.height, mod);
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
        const Tex& t = texture(n.sprite.sheet->image, now);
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
  });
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
