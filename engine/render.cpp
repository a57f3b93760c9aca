#include "render.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>

#include "decoder.h"
#include "fonts.h"
#include "images.h"
#include "png.h"

namespace eng {

namespace {

// Entries without a texture are normal: they stand for pictures or texts that could not be made,
// and are remembered so that they are not tried at every drawing.
template <typename Map>
void destroyAll(Map& textures) {
  for (auto& entry : textures)
    if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
  textures.clear();
}

// Gives full alpha to a block of `width` x `height` 32-bit pixels of the layout `format`, rows
// `pitch` bytes apart. What the screen shows is opaque, but blending a translucent layer over
// another leaves the alpha drawn a step or two short of full (the software renderer rounds it
// down), and where nothing is drawn the screen shows its black.
void makeOpaque(void* pixels, int width, int height, std::size_t pitch, Uint32 format) {
  int bpp = 0;
  Uint32 rm = 0, gm = 0, bm = 0, alpha = 0;
  if (!SDL_PixelFormatEnumToMasks(format, &bpp, &rm, &gm, &bm, &alpha) || bpp != 32 || !alpha) return;
  auto* rows = static_cast<std::uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = rows + std::size_t(y) * pitch;
    for (std::size_t x = 0; x < std::size_t(width) * 4; x += 4) {
      Uint32 p;
      std::memcpy(&p, row + x, 4);
      p |= alpha;
      std::memcpy(row + x, &p, 4);
    }
  }
}

// Drops the textures that the tree drawings since `since` did not show.
template <typename Map>
void dropUnshown(Map& textures, std::uint64_t since) {
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.lastTree >= since) {
      ++it;
      continue;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    it = textures.erase(it);
  }
}

}  // namespace

namespace {

// Pictures whose textures take a large block or more are filled a band of rows at a time.
constexpr std::size_t kWholeBytes = kLargeBlockBytes;
// The rows a band fills: about this many bytes of texture.
constexpr std::size_t kBandBytes = std::size_t(256) << 10;

double msSince(Uint64 t0) {
  return double(SDL_GetPerformanceCounter() - t0) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

// The bytes of a 32-bit texture of a surface's size.
std::size_t textureBytesOf(const SDL_Surface* s) { return std::size_t(s->w) * std::size_t(s->h) * 4; }

}  // namespace

Painter::~Painter() {
  for (auto& [file, t] : files_)
    if (t.rest) SDL_FreeSurface(t.rest);
  destroyAll(files_);
  destroyAll(memory_);
  destroyAll(texts_);
  for (auto& [file, d] : incoming_)
    if (d.surface) SDL_FreeSurface(d.surface);
  freeRetired(std::numeric_limits<double>::infinity());
}

Painter::Tex Painter::made(SDL_Surface* s, std::uint32_t format) {
  Tex t;
  // The decoded pixels are needed only to make the texture; they go at once.
  if (s) {
    const Uint64 t0 = SDL_GetPerformanceCounter();
    if (format && s->format->format != format) {
      SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, format, 0);
      if (converted) std::swap(s, converted);
      SDL_FreeSurface(converted);
    }
    t.hasAlpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format) || s->format->Amask != 0;
    t.texture = SDL_CreateTextureFromSurface(r_, s);
    t.width = s->w;
    t.height = s->h;
    SDL_FreeSurface(s);
    making_ += msSince(t0);
  }
  return t;
}

template <typename Map, typename Key>
Painter::Tex& Painter::add(Map& textures, const Key& key, SDL_Surface* s, std::uint32_t format) {
  Tex t = made(s, format);
  auto [it, added] = textures.emplace(key, t);
  if (!added && t.texture) SDL_DestroyTexture(t.texture);
  return it->second;
}

bool Painter::roomToStart(const SDL_Surface* s) const {
  // The first texture of a turn is always started; another only when the budget has room for it.
  return !s || making_ == 0 || double(textureBytesOf(s)) / double(1 << 20) * startMsPerMiB_ < left();
}

Painter::Tex& Painter::start(const std::string& file, Decoded d) {
  SDL_Surface* s = d.surface;
  // Small pictures, palette ones, and those in a layout the renderer does not take, are made whole.
  SDL_RendererInfo info{};
  bool takesFormat = false;
  if (s && d.format && textureBytesOf(s) >= kWholeBytes && SDL_GetRendererInfo(r_, &info) == 0)
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) takesFormat = takesFormat || info.texture_formats[i] == d.format;
  if (!takesFormat) return add(files_, file, s, d.format);
  const Uint64 t0 = SDL_GetPerformanceCounter();
  Tex t;
  t.hasAlpha = SDL_ISPIXELFORMAT_ALPHA(d.format);
  {
    // A software renderer's texture takes the block made ready for it.
    LargeBlock::Offer offer(d.block);
    t.texture = SDL_CreateTexture(r_, d.format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
  }
  t.width = s->w;
  t.height = s->h;
  const double ms = msSince(t0);
  making_ += ms;
  startMsPerMiB_ = 0.7 * startMsPerMiB_ + 0.3 * ms / (double(textureBytesOf(s)) / double(1 << 20));
  if (!t.texture) return add(files_, file, s, d.format);  // made whole, or reported missing as before
  t.rest = s;
  t.format = d.format;
  filling_.push_back(file);
  return files_.emplace(file, t).first->second;
}

bool Painter::fill(Tex& t, bool all) {
  if (t.whole()) return true;
  const Uint64 t0 = SDL_GetPerformanceCounter();
  const int band = std::max(1, int(kBandBytes / (std::size_t(t.width) * 4)));
  double bandMs = 0;  // what the last band took
  bool ok = true;
  while (ok && t.rowsDone < t.height && (all || msSince(t0) + bandMs < left())) {
    const Uint64 b0 = SDL_GetPerformanceCounter();
    // The rows are converted from the decoded layout straight into the texture.
    SDL_Rect rows{0, t.rowsDone, t.width, std::min(band, t.height - t.rowsDone)};
    void* pixels = nullptr;
    int pitch = 0;
    ok = SDL_LockTexture(t.texture, &rows, &pixels, &pitch) == 0;
    if (ok) {
      ok = SDL_ConvertPixels(rows.w, rows.h, t.rest->format->format,
                             static_cast<const Uint8*>(t.rest->pixels) + std::size_t(t.rowsDone) * std::size_t(t.rest->pitch),
                             t.rest->pitch, t.format, pixels, pitch) == 0;
      SDL_UnlockTexture(t.texture);
    }
    t.rowsDone += rows.h;
    bandMs = msSince(b0);
  }
  making_ += msSince(t0);
  if (!ok) {
    // A texture that cannot be filled is made whole instead.
    SDL_DestroyTexture(t.texture);
    const std::uint64_t lastTree = t.lastTree;
    t = made(t.rest, t.format);
    t.lastTree = lastTree;
    return true;
  }
  if (t.rowsDone < t.height) {
    // The decoded rows converted so far are not needed again.
    discardPages(t.rest->pixels, std::size_t(t.rowsDone) * std::size_t(t.rest->pitch));
    return false;
  }
  SDL_FreeSurface(t.rest);
  t.rest = nullptr;
  return true;
}

Painter::Decoded Painter::decoded(const std::string& file) {
  if (auto in = incoming_.find(file); in != incoming_.end()) {
    Decoded d = std::move(in->second);
    incoming_.erase(in);
    incomingOrder_.erase(std::find(incomingOrder_.begin(), incomingOrder_.end(), file));
    return d;
  }
  if (!decoder_ || images_.failed(file)) return Decoded{images_.take(file), 0, {}};
  PictureDecoder::Result r = decoder_->wait(file);
  return Decoded{images_.decoded(file, r.surface, r.error, r.ms), r.format, std::move(r.block)};
}

const Painter::Tex& Painter::fileTexture(const std::string& path) {
  const std::string& file = images_.drawnFile(path);
  auto it = files_.find(file);
  if (it != files_.end()) {
    // Drawn before it is whole (a capture, or a frame that waited too long): the rest now.
    fill(it->second, true);
    return it->second;
  }
  Decoded d = decoded(file);
  return add(files_, file, d.surface, d.format);
}

const Painter::Tex& Painter::texture(const Image& image) {
  if (!image.inMemory()) return fileTexture(image.path());
  // Images in memory have no path, so the serial is their key.
  auto it = memory_.find(image.serial());
  if (it != memory_.end()) {
    it->second.lastTree = trees_;
    return it->second;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(), 32, SDL_PIXELFORMAT_RGBA32);
  if (s) {
    const auto& px = image.rgba();
    const std::size_t row = std::size_t(image.width()) * 4;
    // Copied row by row because SDL may pad the rows of a surface, making its pitch larger than
    // width * 4.
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(static_cast<Uint8*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch), px.data() + std::size_t(y) * row,
                  row);
  }
  Tex& t = add(memory_, image.serial(), s);
  t.lastTree = trees_;
  return t;
}

// Only asks for the decoding. Files that have a texture or a waiting surface are left out, and
// without a decoder nothing happens until the picture is drawn.
void Painter::prefetch(const std::string& path) {
  if (!decoder_) return;
  const std::string& file = images_.drawnFile(path);
  // A picture refused by its header (reported once) is never decoded.
  if (files_.count(file) || incoming_.count(file) || !images_.usable(file)) return;
  decoder_->request(file);
}

bool Painter::holds(const std::string& path) {
  if (!decoder_) return false;
  const std::string& file = images_.drawnFile(path);
  return files_.count(file) || incoming_.count(file) || decoder_->pending(file);
}

void Painter::collect() {
  for (PictureDecoder::Result& r : decoder_->finished()) {
    SDL_Surface* s = images_.decoded(r.path, r.surface, r.error, r.ms);
    if (files_.count(r.path) || incoming_.count(r.path)) {
      if (s) SDL_FreeSurface(s);
      continue;
    }
    incoming_.emplace(r.path, Decoded{s, r.format, std::move(r.block)});
    incomingOrder_.push_back(r.path);
  }
}

void Painter::beginTurn(double budgetMs) {
  budget_ = budgetMs;
  making_ = 0;
}

void Painter::upload(double budgetMs) {
  if (!decoder_) return;
  collect();
  // Within what is left of the turn's budget, and of this call's.
  const double until = std::min(budget_, making_ + budgetMs);
  const double saved = budget_;
  budget_ = until;
  // Textures being filled come first, then new ones in the order their pictures came in.
  std::size_t filled = 0;
  while (filled < filling_.size() && left() > 0) {
    auto it = files_.find(filling_[filled]);
    if (it != files_.end() && !fill(it->second)) break;
    ++filled;
  }
  filling_.erase(filling_.begin(), filling_.begin() + std::ptrdiff_t(filled));
  std::size_t started = 0;
  while (filling_.empty() && started < incomingOrder_.size() && left() > 0 &&
         roomToStart(incoming_[incomingOrder_[started]].surface)) {
    const std::string file = incomingOrder_[started++];
    Decoded d = std::move(incoming_[file]);
    incoming_.erase(file);
    Tex& t = start(file, std::move(d));
    if (!t.whole() && fill(t)) filling_.pop_back();
  }
  incomingOrder_.erase(incomingOrder_.begin(), incomingOrder_.begin() + std::ptrdiff_t(started));
  budget_ = saved;
}

bool Painter::prepare(const Display& display) {
  if (!decoder_) return true;
  collect();
  bool ready = true;
  Ms now = display.now();
  auto need = [&](const std::string& path) {
    const std::string& file = images_.drawnFile(path);
    if (auto it = files_.find(file); it != files_.end()) {
      if (!it->second.whole() && (left() <= 0 || !fill(it->second))) ready = false;
      return;
    }
    if (images_.failed(file)) return;
    if (incoming_.count(file)) {
      if (left() > 0 && roomToStart(incoming_[file].surface)) {
        Tex& t = start(file, decoded(file));
        if (!t.whole() && !fill(t)) ready = false;
        return;
      }
    } else {
      decoder_->request(file);
      decoder_->hurry(file);
    }
    ready = false;
  };
  display.walk([&](const detail::NodeImpl& n, const Affine&, float, const Rect*) {
    if (n.kind == NodeKind::Picture && !n.missing && !n.image.inMemory()) need(n.image.path());
    if (n.kind == NodeKind::Sprite && n.sprite.sheet) {
      const SheetFrame* f = detail::currentFrame(n, now);
      if (f && !f->blank()) need(n.sprite.sheet->image);
    }
  });
  filling_.erase(std::remove_if(filling_.begin(), filling_.end(),
                                [&](const std::string& f) {
                                  auto it = files_.find(f);
                                  return it == files_.end() || it->second.whole();
                                }),
                 filling_.end());
  // A turn that spent its budget making textures leaves the drawing to the next one.
  return ready && left() > 0;
}

void Painter::freeRetired(double budgetMs) {
  const Uint64 t0 = SDL_GetPerformanceCounter();
  bool first = true;
  while (!retiredTextures_.empty() || !retiredSurfaces_.empty()) {
    if (!first && msSince(t0) >= budgetMs) return;
    first = false;
    if (!retiredTextures_.empty()) {
      SDL_DestroyTexture(retiredTextures_.back());
      retiredTextures_.pop_back();
    } else {
      SDL_FreeSurface(retiredSurfaces_.back());
      retiredSurfaces_.pop_back();
    }
  }
}

void Painter::keepOnly(const Display& display, const std::vector<std::string>& alsoUsed) {
  std::set<std::string> used;  // drawn files
  std::set<std::uint64_t> usedInMemory;
  for (const std::string& path : alsoUsed) used.insert(images_.drawnFile(path));
  display.forEachNode([&](const detail::NodeImpl& n) {
    if (n.kind == NodeKind::Picture && !n.image.empty()) {
      if (n.image.inMemory())
        usedInMemory.insert(n.image.serial());
      else
        used.insert(images_.drawnFile(n.image.path()));
    }
    if (n.kind == NodeKind::Sprite && n.sprite.sheet) used.insert(images_.drawnFile(n.sprite.sheet->image));
  });
  auto drop = [this](auto& textures, const auto& kept) {
    for (auto it = textures.begin(); it != textures.end();) {
      if (kept.count(it->first)) {
        ++it;
        continue;
      }
      if (it->second.texture) retiredTextures_.push_back(it->second.texture);
      if (it->second.rest) retiredSurfaces_.push_back(it->second.rest);
      it = textures.erase(it);
    }
  };
  drop(files_, used);
  drop(memory_, usedInMemory);
  filling_.erase(std::remove_if(filling_.begin(), filling_.end(), [&](const std::string& f) { return !files_.count(f); }),
                 filling_.end());
  for (auto it = incomingOrder_.begin(); it != incomingOrder_.end();) {
    if (used.count(*it)) {
      ++it;
      continue;
    }
    if (SDL_Surface* s = incoming_[*it].surface) retiredSurfaces_.push_back(s);
    incoming_.erase(*it);
    it = incomingOrder_.erase(it);
  }
  if (decoder_) decoder_->retain([&](const std::string& file) { return used.count(file) != 0; });
}

namespace {

template <typename Map>
std::size_t bytesOf(const Map& textures) {
  std::size_t total = 0;
  for (const auto& entry : textures)
    if (entry.second.texture) total += std::size_t(entry.second.width) * std::size_t(entry.second.height) * 4;
  return total;
}

}  // namespace

std::size_t Painter::textureBytes() const { return bytesOf(files_) + bytesOf(memory_); }

std::size_t Painter::textTextureBytes() const { return bytesOf(texts_); }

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
      // An opaque fill, like an opaque picture, is drawn without blending (the same pixels).
      SDL_SetRenderDrawBlendMode(r_, u8(mod.a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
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
  const int tw = tex ? t->width : 1, th = tex ? t->height : 1;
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
  // Stage scale and offset are both multiplied by pixelScale: with scale 2, offset 10 and
  // pixelScale 2, x = 5 lands on 5 * 4 + 20 = 40.
  toPixels.a = stage.scaleX * pixelScale;
  toPixels.d = stage.scaleY * pixelScale;
  toPixels.tx = stage.offsetX * pixelScale;
  toPixels.ty = stage.offsetY * pixelScale;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  drawTree(display, toPixels, SDL_Rect{0, 0, w, h}, true);
  // A text's texture stays while frames show it; rendering it again is cheap.
  dropUnshown(texts_, trees_);
}

bool Painter::offscreen(int width, int height, const std::function<void()>& paint, const SDL_Rect& part,
                        std::uint8_t* rgba, int pitch) {
  // Drawn in the layout the textures have, so that every picture is blended by SDL's fast paths
  // (into a picture in memory's own layout the software renderer takes a generic path, several
  // times slower), and converted once as it is read.
  SDL_Texture* target = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!target) return false;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  bool ok = SDL_SetRenderTarget(r_, target) == 0;
  if (ok) {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    paint();
    ok = SDL_RenderReadPixels(r_, &part, SDL_PIXELFORMAT_RGBA32, rgba, pitch) == 0;
    SDL_SetRenderTarget(r_, before);
  }
  SDL_DestroyTexture(target);
  return ok;
}

void Painter::drawTree(const Display& display, const Affine& toPixels, const SDL_Rect& bounds, bool withSystemLayer) {
  Ms now = display.now();
  // Pictures in memory that the last drawing did not show lose their textures.
  dropUnshown(memory_, trees_);
  ++trees_;
  const Rect* lastClip = nullptr;
  SDL_Rect clipPx = bounds;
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
      clipPx = px;
    }
    Affine m = world.then(toPixels);
    switch (n.kind) {
      case NodeKind::Picture: {
        if (n.missing) return;
        const Tex& t = texture(n.image);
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
        Color c = n.color;
        c.a *= alpha;
        drawText(n, m, clipPx, c);
        break;
      }
      case NodeKind::Sprite: {
        const SheetFrame* f = detail::currentFrame(n, now);
        if (!f || f->blank() || !n.sprite.sheet) return;
        const Tex& t = fileTexture(n.sprite.sheet->image);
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

void Painter::drawText(const detail::NodeImpl& n, const Affine& m, const SDL_Rect& clip, Color mod) {
  const TextLayout& layout = n.layout;
  if (layout.lines.empty() || clip.w <= 0 || clip.h <= 0) return;
  // The lines that can reach into the clip: the clip's corners in the text's own box give the rows.
  std::size_t first = 0, last = layout.lines.size() - 1;
  Affine inverse;
  if (!m.invert(inverse)) return;
  if (layout.lineSkip > 0) {
    const float x0 = float(clip.x), y0 = float(clip.y), x1 = float(clip.x + clip.w), y1 = float(clip.y + clip.h);
    float top = inverse.apply({x0, y0}).y, bottom = top;
    for (Point p : {Point{x1, y0}, Point{x0, y1}, Point{x1, y1}}) {
      const float y = inverse.apply(p).y;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    const float skip = float(layout.lineSkip);
    const float rowHeight = float(layout.size.height) - skip * float(layout.lines.size() - 1);
    const float from = std::floor((top - rowHeight) / skip) + 1, to = std::ceil(bottom / skip) - 1;
    if (to < 0 || from > float(last)) return;
    first = std::size_t(std::max(from, 0.f));
    last = std::min(last, std::size_t(to));
  }
  const int size = int(std::lround(n.style.size));
  for (std::size_t i = first; i <= last; ++i) {
    const TextLine& line = layout.lines[i];
    if (line.length == 0) continue;
    const std::string_view text = std::string_view(n.text).substr(line.begin, line.length);
    TextKey k{n.style.font, size, std::string(text)};
    auto it = texts_.find(k);
    if (it == texts_.end()) {
      it = texts_.emplace(std::move(k), made(fonts_.renderLine(n.style, text))).first;
      it->second.hasAlpha = true;
    }
    Tex& t = it->second;
    t.lastTree = trees_;
    if (!t.texture) continue;
    // Lines are placed within the box of the text (a wrapped text's is as wide as its wrap width)
    // and cut at its right edge.
    const int room = layout.size.width - line.width;
    const int x = n.style.align == TextAlign::Center ? std::max(0, room / 2)
                  : n.style.align == TextAlign::Right ? std::max(0, room)
                                                      : 0;
    const float w = std::min(float(t.width), float(layout.size.width - x));
    if (w <= 0) continue;
    Affine atLine;
    atLine.tx = float(x);
    atLine.ty = float(i) * float(layout.lineSkip);
    drawQuad(&t, Rect{0, 0, w, float(t.height)}, atLine.then(m), w, float(t.height), mod);
  }
}

namespace {

// Draws with a painter of its own into a surface (decoding every picture it shows).
bool paintOnSurface(SDL_Surface* surface, Images& images, Fonts& fonts, const std::function<void(Painter&)>& paint) {
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) return false;
  {
    // The inner block ends the painter, and with it its textures, before the renderer is
    // destroyed. Presenting comes first, so that queued drawing reaches the surface.
    Painter painter(r, images, fonts);
    paint(painter);
    SDL_RenderPresent(r);
  }
  SDL_DestroyRenderer(r);
  return true;
}

}  // namespace

std::vector<std::uint8_t> renderPng(const Display& display, const StageMetrics& stage, Images& images, Fonts& fonts,
                                    Painter* live) {
  int w = std::max(1, stage.screenWidth), h = std::max(1, stage.screenHeight);
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
  if (live && live->offscreen(w, h, [&] { live->draw(display, stage); }, SDL_Rect{0, 0, w, h}, rgba.data(), w * 4)) {
    makeOpaque(rgba.data(), w, h, std::size_t(w) * 4, SDL_PIXELFORMAT_RGBA32);
    return encodePng(w, h, rgba);
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return {};
  Image drawn;
  if (paintOnSurface(surface, images, fonts, [&](Painter& p) { p.draw(display, stage); })) {
    makeOpaque(surface->pixels, w, h, std::size_t(surface->pitch), surface->format->format);
    drawn = imageOfSurface(surface);
  }
  SDL_FreeSurface(surface);
  if (drawn.empty()) return {};
  return encodePng(drawn.width(), drawn.height(), drawn.rgba());
}

Capturer::~Capturer() { drop(); }

// Goes from user to used: the painter needs the renderer, and the renderer draws into the surface.
// The pointers are cleared, so a second call does nothing.
void Capturer::drop() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  renderer_ = nullptr;
  surface_ = nullptr;
}

Image Capturer::region(const Display& display, const Rect& area, const Rect& screen, float density, Painter* live) {
  const int w = std::max(1, int(std::lround(area.width * density)));
  const int h = std::max(1, int(std::lround(area.height * density)));
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);  // transparent
  // The part of the rectangle on the screen, in the picture's pixels.
  auto px = [&](float v, float origin) { return int(std::lround((v - origin) * density)); };
  const int l = std::clamp(px(screen.x, area.x), 0, w), t = std::clamp(px(screen.y, area.y), 0, h);
  const int r = std::clamp(px(screen.right(), area.x), 0, w), b = std::clamp(px(screen.bottom(), area.y), 0, h);
  if (r <= l || b <= t) return Image::pixels(w, h, std::move(rgba), density);
  // The screen is drawn into a picture of its own size, of which the part in the rectangle is
  // read: content to its pixels shifted by where the screen starts within the rectangle.
  const int sw = std::max(1, int(std::ceil(screen.width * density)) + 1);
  const int sh = std::max(1, int(std::ceil(screen.height * density)) + 1);
  const int ox = px(screen.x, area.x), oy = px(screen.y, area.y);
  Affine toPixels{density, 0, 0, density, -area.x * density - float(ox), -area.y * density - float(oy)};
  SDL_Rect bounds{l - ox, t - oy, r - l, b - t};
  // The part on the screen is read straight into its place in the picture, and is opaque there.
  std::uint8_t* const into = rgba.data() + (std::size_t(t) * std::size_t(w) + std::size_t(l)) * 4;
  auto onScreen = [&] {
    makeOpaque(into, r - l, b - t, std::size_t(w) * 4, SDL_PIXELFORMAT_RGBA32);
    return Image::pixels(w, h, std::move(rgba), density);
  };
  if (live &&
      live->offscreen(sw, sh, [&] { live->drawTree(display, toPixels, bounds, false); }, bounds, into, w * 4))
    return onScreen();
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
  // What nothing uses any more since the last capture loses its texture.
  painter_->keepOnly(display, {});
  SDL_FillRect(surface_, &bounds, 0);
  painter_->drawTree(display, toPixels, bounds, false);
  SDL_RenderPresent(renderer_);
  const auto* from = static_cast<const std::uint8_t*>(surface_->pixels);
  const std::size_t pitch = std::size_t(surface_->pitch);
  const std::size_t row = std::size_t(r - l) * 4;
  for (int y = t; y < b; ++y)
    std::memcpy(rgba.data() + (std::size_t(y) * std::size_t(w) + std::size_t(l)) * 4,
                from + std::size_t(y - oy) * pitch + std::size_t(l - ox) * 4, row);
  return onScreen();
}

}  // namespace eng
