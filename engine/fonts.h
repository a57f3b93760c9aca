// Fonts by family name, found through fontconfig (which falls back to a free font), and text laid
// out in lines and rendered line by line with SDL_ttf.
//
// A wrapped text breaks where SDL_ttf's own wrapped rendering breaks it: a line ends after the last
// space, tab or line break ("\n", "\r") at which it still fits within the wrap width, a word longer
// than a line is broken where the line is full, and every line break starts a new line. Each line
// is found by measuring a little more than the line itself, so the time and memory of a layout grow
// with its text; each line is rendered on its own, so no picture is more than a line high. A text
// shows at most kMaxLines lines and kMaxBytes bytes: what lies beyond is left out, and the layout
// says what was left out.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "display.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class Fonts {
 public:
  static constexpr std::size_t kMaxLines = 10000;
  static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;

  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The font file that serves a family name.
  std::string fileFor(const std::string& family);
  // The text's lines in the style: one line, or wrapped at the style's wrap width. As SDL_ttf
  // reads text, it ends at its first NUL byte.
  TextLayout layout(const TextStyle& style, const std::string& text);
  // One line of text, white on transparent (colour it with a colour modulation); caller frees it.
  // Null for an empty line.
  SDL_Surface* renderLine(const TextStyle& style, std::string_view line);

 private:
  TTF_Font* font(const std::string& family, int size);

  bool ok_ = false;
  std::map<std::string, std::string> files_;
  std::map<std::pair<std::string, int>, TTF_Font*> open_;
};

}  // namespace eng
