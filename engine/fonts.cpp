#include "fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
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

namespace {

// The bytes of the character at `p` as SDL_ttf reads UTF-8: a lead byte with the continuation bytes
// that follow it, up to as many as it announces; any other byte alone.
std::size_t charLength(std::string_view t, std::size_t p) {
  const unsigned char c = static_cast<unsigned char>(t[p]);
  std::size_t announced = c >= 0xFE ? 0 : c >= 0xFC ? 5 : c >= 0xF8 ? 4 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  std::size_t n = 1;
  while (announced > 0 && p + n < t.size() && (static_cast<unsigned char>(t[p + n]) & 0xC0) == 0x80) {
    ++n;
    --announced;
  }
  return n;
}

// SDL_ttf passes over byte order marks.
bool isByteOrderMark(std::string_view t, std::size_t p, std::size_t length) {
  return length == 3 && t.compare(p, 3, "\xEF\xBB\xBF") == 0;
}
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }
bool isBreakable(char c) { return c == ' ' || c == '\t' || isLineBreak(c); }

// The width of a piece of text and its height as drawn; `buf` holds the piece ended by a NUL.
int measurePiece(TTF_Font* f, std::string_view piece, std::string& buf, int& height) {
  int w = 0;
  height = TTF_FontHeight(f);
  if (!piece.empty()) {
    buf.assign(piece);
    TTF_SizeUTF8(f, buf.c_str(), &w, &height);
  }
  return w;
}

// Breaks a text into the lines that SDL_ttf's wrapped rendering makes of it.
class LineBreaker {
 public:
  LineBreaker(TTF_Font* font, std::string_view text, int wrap) : f_(font), t_(text), wrap_(wrap) {}

  // The line that starts at `from`: where it ends, and where the line after it starts.
  void next(std::size_t from, std::size_t& end, std::size_t& after) {
    if (isLineBreak(t_[from])) {  // an empty line, whatever fits
      end = from;
      after = from + 1;
      return;
    }
    const std::size_t fitting = fit(from);
    std::size_t p = from, breakable = std::string_view::npos, count = 0;
    end = std::string_view::npos;
    while (p < t_.size()) {
      const char c = t_[p];
      const std::size_t n = charLength(t_, p);
      const bool mark = isByteOrderMark(t_, p, n);
      p += n;
      if (mark) continue;
      ++count;
      if (isBreakable(c)) {
        breakable = p;
        if (isLineBreak(c)) {
          end = p - 1;
          break;
        }
      }
      if (count == fitting) break;
    }
    // The line ends after its last space (or line break) unless the text ends within it.
    after = breakable != std::string_view::npos && p < t_.size() ? breakable : p;
    if (end == std::string_view::npos) end = after;
    window_ = std::max<std::size_t>(kFirstWindow, 2 * (after - from));
  }

  // The width of the text from `begin` to `end`, and its height as drawn.
  int measure(std::size_t begin, std::size_t end, int& height) {
    return measurePiece(f_, t_.substr(begin, end - begin), buf_, height);
  }

 private:
  static constexpr std::size_t kFirstWindow = 64;
  // Shaping may treat the last characters of a window otherwise than within the whole text, so a
  // line counts as full only this many characters before its window ends.
  static constexpr std::size_t kMargin = 16;

  // How many characters from `from` on fit within the wrap width, as SDL_ttf counts them (at
  // least one). Measures a window of the text a little longer than the last line, doubled until
  // the line is full within it.
  std::size_t fit(std::size_t from) {
    for (;;) {
      std::size_t e = from, chars = 0;
      while (e < t_.size() && e - from < window_) {
        e += charLength(t_, e);
        ++chars;
      }
      buf_.assign(t_.data() + from, e - from);
      int extent = 0, count = 0;
      if (TTF_MeasureUTF8(f_, buf_.c_str(), wrap_, &extent, &count) < 0) count = 0;
      const std::size_t fitting = std::size_t(std::max(count, 1));
      if (e >= t_.size()) return fitting;
      if (std::size_t(count) + kMargin < chars) {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(f_, buf_.c_str(), &w, &h) == 0 && w >= wrap_) return fitting;
      }
      window_ *= 2;
    }
  }

  TTF_Font* f_;
  std::string_view t_;
  int wrap_;
  std::size_t window_ = kFirstWindow;
  std::string buf_;  // the measured piece, ended by a NUL for SDL_ttf
};

// The text's start as a console line quotes it, its control characters written out.
std::string quotedStart(std::string_view t) {
  std::string out = "\"";
  std::size_t p = 0;
  for (int chars = 0; p < t.size() && chars < 24; ++chars) {
    const std::size_t n = charLength(t, p);
    const char c = t[p];
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20)
      out += '?';
    else
      out.append(t.data() + p, n);
    p += n;
  }
  return out + (p < t.size() ? "...\"" : "\"");
}

}  // namespace

TextLayout Fonts::layout(const TextStyle& style, const std::string& text) {
  TextLayout out;
  // SDL_ttf reads a text up to its first NUL; past kMaxBytes, a text is cut at a character's start.
  std::string_view t(text.c_str());
  const std::size_t readable = t.size();
  if (t.size() > kMaxBytes) {
    std::size_t cut = kMaxBytes;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80; ++back) --cut;
    t = t.substr(0, cut);
  }
  TTF_Font* f = font(style.font, int(std::lround(style.size)));
  if (!f) {
    out.size = Size{int(float(t.size()) * style.size / 2), int(style.size)};
    out.lineSkip = int(style.size);
    if (!t.empty()) out.lines.push_back(TextLine{0, t.size(), out.size.width});
  } else {
    out.lineSkip = TTF_FontLineSkip(f);
    out.size = Size{0, out.lineSkip};
    if (!t.empty() && style.wrapWidth <= 0) {
      std::string buf;
      int h = 0;
      const int w = measurePiece(f, t, buf, h);
      out.lines.push_back(TextLine{0, t.size(), w});
      out.size = Size{w, h};
    } else if (!t.empty()) {
      const int wrap = int(std::max(1.f, style.wrapWidth));
      LineBreaker breaker(f, t, wrap);
      int rowHeight = out.lineSkip;
      for (std::size_t from = 0; from < t.size() && out.lines.size() < kMaxLines;) {
        std::size_t end = 0, after = 0;
        breaker.next(from, end, after);
        int h = 0;
        out.lines.push_back(TextLine{from, end - from, breaker.measure(from, end, h)});
        rowHeight = std::max(rowHeight, h);
        from = after;
        if (out.lines.size() == kMaxLines && from < t.size()) t = t.substr(0, end);
      }
      const int lines = int(out.lines.size());
      out.size = Size{lines > 1 ? wrap : std::min(wrap, out.lines[0].width), rowHeight + out.lineSkip * (lines - 1)};
    }
  }
  if (t.size() < readable)
    out.cut = "text " + quotedStart(text) + " is too long to show whole: it shows " + std::to_string(out.lines.size()) +
              " lines, the first " + std::to_string(t.size()) + " of its " + std::to_string(text.size()) + " bytes";
  return out;
}

SDL_Surface* Fonts::renderLine(const TextStyle& style, std::string_view line) {
  TTF_Font* f = font(style.font, int(std::lround(style.size)));
  if (!f || line.empty()) return nullptr;
  const std::string text(line);
  return TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
}

}  // namespace eng
