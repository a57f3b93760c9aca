// Texts laid out in lines: the lines are those SDL_ttf's own wrapped rendering makes, and the
// painter draws only the lines within its clip, each from a texture one line high.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/fonts.h"
#include "engine/json.h"
#include "engine/render.h"
#include "harness.h"

using namespace eng;

namespace {

const SDL_Color kWhite{255, 255, 255, 255};

// The alpha of a pixel of a 32-bit surface.
Uint8 alphaAt(const SDL_Surface* s, int x, int y) {
  const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
  return Uint8((p & s->format->Amask) >> s->format->Ashift);
}

// Whether two 32-bit surfaces of one size have the same alpha everywhere.
bool sameAlpha(const SDL_Surface* a, const SDL_Surface* b) {
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (alphaAt(a, x, y) != alphaAt(b, x, y)) return false;
  return true;
}

// The texts of the articles file, headings and paragraphs.
std::vector<std::string> articleTexts(const std::string& file) {
  std::vector<std::string> out;
  std::optional<Json> articles = decodeJson(test::readFile(file));
  if (!articles) return out;
  for (const Json& a : *articles) {
    out.push_back(a.at("h").get<std::string>());
    for (const Json& p : a.at("p")) out.push_back(p.get<std::string>());
  }
  return out;
}

}  // namespace

// Drawn one below the other, a wrapped text's lines give SDL_ttf's wrapped picture of the whole
// text pixel for pixel: for the stand-in articles and for texts with every kind of break (spaces,
// tabs, runs of them, "\n", "\r", "\r\n", byte order marks, bad UTF-8, words longer than a line),
// at the reader's two sizes and at narrower widths.
TEST(TextLines, AreThoseOfSdlTtfsWrappedRendering) {
  test::TempDir docs;
  Engine e(test::headlessOptions(docs.path()));
  std::vector<std::string> texts = articleTexts(test::resourcesDir() + "/articlesinfo.json");
  ASSERT_GT(texts.size(), 10u);
  const std::string longWord(120, 'x');
  const std::vector<std::string> edges = {
      "a", " ", "a\nb", "a\r\nb", "a\rb", "end\n", "\n\nstart", "two  spaces  between  words  here",
      "tab\tbetween\t\twords", "line \n next", "\xEF\xBB\xBF" "marked", "bad \x80x bytes \xC3 here \xFF",
      "short " + longWord + " short", longWord + "\n" + longWord, "caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 \xF0\x9F\x98\x80"};
  texts.insert(texts.end(), edges.begin(), edges.end());
  // Random mixtures of words and breaks.
  std::mt19937 rng(7);
  const char* const words[] = {"a", "the", "children", "safety", "AV", "To", "W.", "ok,", "\xEF\xBB\xBF", "\x80x",
                               longWord.c_str()};
  const char* const breaks[] = {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\n\n", " \n"};
  for (int k = 0; k < 20; ++k) {
    std::string t;
    for (std::uint32_t i = 0, n = rng() % 50; i < n; ++i) {
      t += words[rng() % std::size(words)];
      t += breaks[rng() % std::size(breaks)];
    }
    texts.push_back(t);
  }
  for (int size : {23, 28}) {
    TTF_Font* font = TTF_OpenFont(e.fonts().fileFor("Tahoma Normal").c_str(), size);
    ASSERT_NE(font, nullptr);
    for (int wrap : {691, 288, 40}) {
      for (const std::string& text : texts) {
        SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(wrap) + ": \"" + text.substr(0, 40) + "\"");
        TextStyle style;
        style.font = "Tahoma Normal";
        style.size = float(size);
        style.wrapWidth = float(wrap);
        const TextLayout layout = e.fonts().layout(style, text);
        SDL_Surface* want = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), kWhite, Uint32(wrap));
        ASSERT_NE(want, nullptr);
        ASSERT_EQ(layout.size.height, want->h);
        SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, want->w, want->h, 32, want->format->format);
        SDL_FillRect(got, nullptr, 0);
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
          SDL_Surface* line = e.fonts().renderLine(style, std::string_view(text).substr(layout.lines[i].begin, layout.lines[i].length));
          if (!line) continue;
          SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
          SDL_Rect at{0, int(i) * layout.lineSkip, line->w, line->h};
          SDL_BlitSurface(line, nullptr, got, &at);
          SDL_FreeSurface(line);
        }
        EXPECT_TRUE(sameAlpha(got, want));
        SDL_FreeSurface(got);
        SDL_FreeSurface(want);
      }
    }
    TTF_CloseFont(font);
  }
}

// A text far taller than any texture, in a window: each frame draws the lines on the screen,
// where they belong, from textures of those lines alone, however far down the text is shown.
TEST(TextLines, AWindowDrawsOnlyTheLinesOnTheScreen) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  test::TempDir docs;
  Engine e(test::headlessOptions(docs.path()));
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  const int screenW = 1024, screenH = 768;
  SDL_Window* window = SDL_CreateWindow("text", 0, 0, screenW, screenH, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr);
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
  ASSERT_NE(r, nullptr);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  {
    std::string text;
    for (int i = 0; text.size() < 200 * 1024; ++i) text += "line " + std::to_string(i) + " of a long paragraph; ";
    TextStyle style;
    style.font = "Tahoma Normal";
    style.size = 23;
    style.wrapWidth = 691.2f;
    Text t = e.display().text(Group(), text, style);
    t.setAnchor(0, 0);
    t.setColor(Color{1, 1, 1, 1});
    const TextLayout& layout = t.impl()->layout;
    const int skip = layout.lineSkip;
    ASSERT_GT(layout.lines.size(), 3000u);
    EXPECT_GT(layout.size.height, std::max(info.max_texture_height, 16384));

    StageMetrics stage;  // content units are screen pixels
    stage.screenWidth = screenW;
    stage.screenHeight = screenH;
    Painter painter(r, e.images(), e.fonts());
    const std::size_t onScreen = std::size_t(screenH / skip) + 2;
    std::vector<Uint32> pixels(std::size_t(screenW) * std::size_t(screenH));
    for (std::size_t first : {std::size_t(0), std::size_t(1500), layout.lines.size() - 20}) {
      SCOPED_TRACE(first);
      t.setPosition(0, -float(first) * float(skip));
      painter.draw(e.display(), stage);
      EXPECT_GT(painter.textTextureBytes(), 0u);
      EXPECT_LE(painter.textTextureBytes(), onScreen * std::size_t(layout.size.width) * std::size_t(skip + 8) * 4);
      ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), screenW * 4), 0);
      // The screen's top line is the text's line `first`: its ink spans the columns of that line's
      // own picture, and nothing lies to the right of the wrap width.
      const TextLine& line = layout.lines[first];
      SDL_Surface* own = e.fonts().renderLine(style, std::string_view(text).substr(line.begin, line.length));
      ASSERT_NE(own, nullptr);
      int ownLeft = own->w, ownRight = -1, left = screenW, right = -1;
      for (int y = 0; y < std::min(own->h, skip); ++y)
        for (int x = 0; x < screenW; ++x) {
          if (x < own->w && alphaAt(own, x, y) > 128) {
            ownLeft = std::min(ownLeft, x);
            ownRight = std::max(ownRight, x);
          }
          if ((pixels[std::size_t(y * screenW + x)] & 0xFF) > 128) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
        }
      SDL_FreeSurface(own);
      EXPECT_GE(ownRight, 0);
      EXPECT_EQ(left, ownLeft);
      EXPECT_EQ(right, ownRight);
      for (int y = 0; y < screenH; ++y)
        for (int x = layout.size.width; x < screenW; ++x) ASSERT_EQ(pixels[std::size_t(y * screenW + x)] & 0xFFFFFF, 0u);
    }
    t.remove();
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
