// Draws the display tree with an SDL renderer: into a window, or into an offscreen surface for
// screenshots.
#pragma once

#include <map>
#include <string>

#include "device.h"
#include "display.h"
#include "types.h"

struct SDL_Renderer;
struct SDL_Texture;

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
  // Bytes of the pictures' textures kept now (what the screen has drawn lately).
  std::size_t textureBytes() const;

 private:
  struct Tex {
    SDL_Texture* texture = nullptr;
    bool hasAlpha = true;
    Ms lastUsed = 0;
  };
  const Tex& texture(const std::string& path, Ms now);
  void drawQuad(const Tex* tex, const Rect& src, const Affine& m, float w, float h, Color mod);
  void evict(Ms now);

  SDL_Renderer* r_;
  Images& images_;
  Fonts& fonts_;
  // Textures of pictures drawn lately; one not drawn for a while is freed (a scene's pictures go
  // soon after the scene), so memory follows what is on screen.
  std::map<std::string, Tex> textures_;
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

}  // namespace eng
