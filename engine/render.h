// Draws the display tree with an SDL renderer: into a window, or into an offscreen surface for
// screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "device.h"
#include "display.h"
#include "memory.h"
#include "types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;

namespace eng {

class Images;
class Fonts;

class PictureDecoder;

// Keeps the textures of the pictures it draws, keyed by image: a file picture has one texture
// however many objects show it, a picture in memory one of its own. Without a decoder a picture
// is decoded when first drawn; with one, pictures are decoded ahead on its workers (`prefetch`),
// their textures made between frames (`upload`) and a frame is drawn once what it shows is there
// (`prepare`). A large picture's texture is filled a band of rows at a time, over as many turns
// as its size needs, and is drawn only once it is whole. Textures stay until `keepOnly` finds
// nothing using their picture any more.
class Painter {
 public:
  Painter(SDL_Renderer* renderer, Images& images, Fonts& fonts, PictureDecoder* decoder = nullptr)
      : r_(renderer), images_(images), fonts_(fonts), decoder_(decoder) {}
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears to black and draws every visible object, content units mapped to pixels by `stage`
  // scaled by `pixelScale` (the window's pixels per screen pixel).
  void draw(const Display& display, const StageMetrics& stage, float pixelScale = 1);
  // Draws the tree without clearing, content mapped to pixels by `toPixels`, nothing outside
  // `bounds` (pixels); the system layer only when asked.
  void drawTree(const Display& display, const Affine& toPixels, const SDL_Rect& bounds, bool withSystemLayer);
  // Runs `paint` with this painter drawing into a new transparent picture of width x height
  // pixels instead of its screen, and reads the rectangle `part` of it as RGBA rows of `pitch`
  // bytes into `rgba`. False when the renderer cannot draw offscreen.
  bool offscreen(int width, int height, const std::function<void()>& paint, const SDL_Rect& part, std::uint8_t* rgba,
                 int pitch);

  // With a decoder: has a picture file decoded ahead of its first draw.
  void prefetch(const std::string& path);
  // With a decoder: whether a picture file has its texture, is decoded, or is asked for.
  bool holds(const std::string& path);
  // Starts a loop turn in which making textures (`prepare` and `upload` together) may take about
  // `budgetMs`.
  void beginTurn(double budgetMs);
  // Time spent making textures since the turn began, in ms.
  double makingMs() const { return making_; }
  // With a decoder: goes on making the textures of pictures decoded since, for at most
  // `budgetMs` of what is left of the turn's budget.
  void upload(double budgetMs);
  // Makes the textures of what the tree shows now from what has been decoded, within the turn's
  // budget, and moves what is still missing to the front of the decoder's queue. True when
  // nothing shown lacks its whole texture and the budget is not spent (always without a decoder,
  // where drawing decodes).
  bool prepare(const Display& display);
  // Lets go of the texture of every picture that no object of the tree (shown or not) and none
  // of `alsoUsed` (resource paths) uses, and drops queued decodings of such pictures. What it
  // lets go of is freed by freeRetired, so that a scene switch need not free a whole scene's
  // textures in one turn.
  void keepOnly(const Display& display, const std::vector<std::string>& alsoUsed);
  // Frees what keepOnly let go of, for about `budgetMs` of work (at least one, when any).
  void freeRetired(double budgetMs);

  // Bytes of the pictures' textures kept now (those being filled included).
  std::size_t textureBytes() const;
  // Bytes of the text lines' textures kept now.
  std::size_t textTextureBytes() const;

 private:
  struct Tex {
    SDL_Texture* texture = nullptr;
    bool hasAlpha = true;
    int width = 0, height = 0;
    std::uint64_t lastTree = 0;  // pictures in memory and texts: the last tree drawing that showed it
    // A texture being filled: the decoded pixels, of which the rows from `rowsDone` on are still
    // to be copied.
    SDL_Surface* rest = nullptr;
    std::uint32_t format = 0;  // the texture's layout
    int rowsDone = 0;
    bool whole() const { return !rest; }
  };
  const Tex& texture(const Image& image);
  const Tex& fileTexture(const std::string& path);
  // A whole texture of the surface (converted to `format` first, unless that is 0), which goes;
  // an empty one for no surface.
  Tex made(SDL_Surface* surface, std::uint32_t format = 0);
  // Adds a texture of the surface under `key` unless one is there; gives the one kept.
  template <typename Map, typename Key>
  Tex& add(Map& textures, const Key& key, SDL_Surface* surface, std::uint32_t format = 0);
  // A decoded file: its pixels, the layout they are drawn in and, for a large one, the block made
  // ready for its texture (see PictureDecoder::Result).
  struct Decoded {
    SDL_Surface* surface = nullptr;
    std::uint32_t format = 0;
    LargeBlock block;
  };
  // Starts the texture of a decoded file: whole when it is small, else empty and to be filled.
  Tex& start(const std::string& file, Decoded decoded);
  // Copies bands of a texture's rows while the turn's budget lasts (all of them when `all`);
  // true once it is whole.
  bool fill(Tex& t, bool all = false);
  // Whether the turn's budget has room for starting a texture of that surface.
  bool roomToStart(const SDL_Surface* surface) const;
  double left() const { return budget_ - making_; }
  // A decoded file: one that came in, the decoder's (waited for), or decoded here.
  Decoded decoded(const std::string& file);
  void collect();  // takes what the decoder has finished
  void drawQuad(const Tex* tex, const Rect& src, const Affine& m, float w, float h, Color mod);

  SDL_Renderer* r_;
  Images& images_;
  Fonts& fonts_;
  PictureDecoder* decoder_;
  // File pictures' textures by drawn file, and those of pictures in memory by serial: a picture
  // in memory (a camera view may bring a new one each frame) keeps its texture only while the
  // drawings of the tree show it.
  std::map<std::string, Tex> files_;
  std::map<std::uint64_t, Tex> memory_;
  std::uint64_t trees_ = 0;  // tree drawings so far
  // Decoded files not yet made into textures, by file, with the order they came in.
  std::map<std::string, Decoded> incoming_;
  std::vector<std::string> incomingOrder_;
  std::vector<std::string> filling_;  // files whose textures are being filled, in the order started
  double budget_ = 0;   // ms of texture making this turn may take
  double making_ = 0;   // ms of it taken
  double startMsPerMiB_ = 0.5;  // what making an empty texture has cost lately
  // Let go of by keepOnly, not yet freed.
  std::vector<SDL_Texture*> retiredTextures_;
  std::vector<SDL_Surface*> retiredSurfaces_;
  struct TextKey {
    std::string font;
    int size;
    std::string line;
    bool operator<(const TextKey& o) const { return std::tie(font, size, line) < std::tie(o.font, o.size, o.line); }
  };
  // Draws the lines of a text that lie within `clip` (pixels), each from a texture of its own.
  void drawText(const detail::NodeImpl& text, const Affine& m, const SDL_Rect& clip, Color mod);
  // Textures of text lines, kept while the frames drawn show them.
  std::map<TextKey, Tex> texts_;
};

// Renders one frame of the stage's screen size as an opaque PNG file's bytes; empty on failure.
// With `live`, the window's painter, it is drawn with the textures that painter holds.
std::vector<std::uint8_t> renderPng(const Display& display, const StageMetrics& stage, Images& images, Fonts& fonts,
                                    Painter* live = nullptr);

// Renders content rectangles of the tree as it stands (the system layer left out) into new
// in-memory images of `density` pixels per content unit. What lies on `screen` (the visible
// screen, in content units) comes out opaque, what lies outside it transparent. With `live`, the
// window's painter, it draws with the textures that painter holds; otherwise it keeps an
// offscreen renderer of the screen with its own textures (of what the tree still uses), so
// captures in a row decode their pictures once.
class Capturer {
 public:
  Capturer(Images& images, Fonts& fonts) : images_(images), fonts_(fonts) {}
  ~Capturer();
  Capturer(const Capturer&) = delete;
  Capturer& operator=(const Capturer&) = delete;
  // Empty on failure.
  Image region(const Display& display, const Rect& area, const Rect& screen, float density, Painter* live = nullptr);

 private:
  void drop();
  Images& images_;
  Fonts& fonts_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
};

}  // namespace eng
