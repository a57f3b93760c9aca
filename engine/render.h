// Draws the display tree with an SDL renderer: into a window, or into an offscreen surface for
// screenshots.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "device.h"
#include "display.h"
#include "types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;

namespace eng {

class Images;
class Fonts;

class Painter {
 public:
  Painter(SDL_Renderer* renderer, Images& images, Fonts& fonts) : r_(renderer), images_(images), fonts_(fonts) {}
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears to black and draws every visible object, content units mapped to pixels by `stage`
  // scaled by `pixelScale` (the window's pixels per screen pixel).
  void draw(const Display& display, const StageMetrics& stage, float pixelScale = 1);
  // Draws the tree without clearing, content mapped to pixels by `toPixels`, nothing outside
  // `bounds` (pixels); the system layer only when asked.
  void drawTree(const Display& display, const Affine& toPixels, const SDL_Rect& bounds, bool withSystemLayer);
  // Bytes of the pictures' textures kept now (what the screen has drawn lately).
  std::size_t textureBytes() const;

 private:
  struct Tex {
    SDL_Texture* texture = nullptr;
    bool hasAlpha = true;
    int width = 0, height = 0;
    Ms lastUsed = 0;
    std::uint64_t lastFrame = 0;
  };
  // The texture of an image, made on first use: keyed by the image, so a file picture is
  // decoded once however many nodes show it, and a picture in memory has one of its own.
  const Tex& texture(const Image& image, Ms now);
  const Tex& fileTexture(const std::string& path, Ms now);
  const Tex& cached(std::map<std::string, Tex>& cache, const std::string& key, Ms now,
                    const std::function<SDL_Surface*()>& decode);
  void drawQuad(const Tex* tex, const Rect& src, const Affine& m, float w, float h, Color mod);
  void evict(Ms now);

  SDL_Renderer* r_;
  Images& images_;
  Fonts& fonts_;
  // Textures of pictures drawn lately, by image key; one not drawn for a while is freed (a
  // scene's pictures go soon after the scene), so memory follows what is on screen.
  std::map<std::string, Tex> textures_;
  // Textures of pictures in memory (a live camera picture is a new one each frame) go as soon as
  // a frame has not drawn them.
  std::map<std::string, Tex> memoryTextures_;
  std::uint64_t frame_ = 0;
  Ms lastEvict_ = 0;
  struct TextKey {
    std::string font;
    int size;
    int wrap;
    int align;
    std::string text;
    bool operator<(const TextKey& o) const {
      return std::tie(font, size, wrap, align, text) < std::tie(o.font, o.size, o.wrap, o.align, o.text);
    }
  };
  std::map<TextKey, Tex> texts_;
};

// Renders one frame into a PNG file of the stage's screen size. Returns false on failure.
bool renderToPng(const Display& display, const StageMetrics& stage, Images& images, Fonts& fonts,
                 const std::string& file);

// Renders content rectangles of the tree as it stands (the system layer left out) into new
// in-memory images of `density` pixels per content unit. What lies outside `screen` (the visible
// screen, in content units) comes out transparent. It keeps an offscreen renderer of the screen
// with its own textures, so captures in a row decode their pictures once.
class Capturer {
 public:
  Capturer(Images& images, Fonts& fonts) : images_(images), fonts_(fonts) {}
  ~Capturer();
  Capturer(const Capturer&) = delete;
  Capturer& operator=(const Capturer&) = delete;
  // Empty on failure.
  Image region(const Display& display, const Rect& area, const Rect& screen, float density);

 private:
  void drop();
  Images& images_;
  Fonts& fonts_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
};

}  // namespace eng
