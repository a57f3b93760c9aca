// Fonts by family name, found through fontconfig (which falls back to a free font), and text
// measuring and rendering with SDL_ttf.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "display.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The font file that serves a family name.
  std::string fileFor(const std::string& family);
  Size measure(const TextStyle& style, const std::string& text);
  // White text on transparent (colour it with a colour modulation); caller frees it.
  SDL_Surface* render(const TextStyle& style, const std::string& text);

 private:
  TTF_Font* font(const std::string& family, int size);

  bool ok_ = false;
  std::map<std::string, std::string> files_;
  std::map<std::pair<std::string, int>, TTF_Font*> open_;
};

}  // namespace eng
