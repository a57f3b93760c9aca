// The articles reader, an overlay over the parents' page: a white page that swallows every tap and
// touch, the corner back button, and below it a scroll view with the articles of "articlesinfo.json"
// (read afresh from the documents directory at every opening), each a wrapped heading followed by
// its wrapped paragraphs, stacked down the page.
//
// The file is a list of articles, each an object with a heading "h" (text) and paragraphs "p" (a
// list of texts); other keys are ignored. What does not have that shape is passed over rather than
// trusted: a file that is not a list gives the empty page, an entry that is not an object is
// skipped, a heading that is not text shows empty, paragraphs that are not a list are left out,
// and of a list only its texts are shown.
#include <memory>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "scenes/parent/area.h"

namespace {

struct Article {
  std::string h;
  std::vector<std::string> p;
};

std::vector<Article> readArticles(const eng::Json& file) {
  std::vector<Article> articles;
  if (!file.is_array()) return articles;
  for (const eng::Json& entry : file) {
    if (!entry.is_object()) continue;
    Article a;
    auto h = entry.find("h");
    if (h != entry.end() && h->is_string()) a.h = h->get<std::string>();
    auto p = entry.find("p");
    if (p != entry.end() && p->is_array())
      for (const eng::Json& paragraph : *p)
        if (paragraph.is_string()) a.p.push_back(paragraph.get<std::string>());
    articles.push_back(std::move(a));
  }
  return articles;
}

constexpr float kTextLeft = 50;
constexpr float kHeadingGap = 5;     // heading bottom to first paragraph
constexpr float kParagraphGap = 15;  // paragraph to paragraph
constexpr float kArticleGap = 50;    // last text of an article to the next heading
const eng::Color kTextGrey{74 / 255.f, 74 / 255.f, 74 / 255.f, 1};

class Articles : public parentarea::Overlay {
 protected:
  void build(eng::Group) override {
    loadClick();
    eng::Display& display = eng::engine().display();
    for (eng::Box page : {display.rect(contentGroup, app::BW, app::BH), display.rect(contentGroup, app::W, app::H)}) {
      page.setFill(eng::Color{1, 1, 1, 1});
      page.setPosition(app::centerX, app::centerY);
      app::inputBlocker(page);
    }
    eng::Picture back = backButton();

    eng::ScrollArea area;
    area.top = back.contentBounds().bottom();
    area.width = app::W;
    area.height = app::H;
    area.padTop = 5;
    area.padBottom = 150;
    const eng::ScrollView page = eng::engine().scrollView(contentGroup, area);
    addExtra(page);

    float top = 0;
    for (const Article& article : readArticles(app::fetchData("articlesinfo.json", eng::Dir::Documents))) {
      eng::Group group = display.group(page.page());
      float bottom = text(group, article.h, headingStyle(), top);
      for (std::size_t i = 0; i < article.p.size(); ++i)
        bottom = text(group, article.p[i], paragraphStyle(), bottom + (i == 0 ? kHeadingGap : kParagraphGap));
      top = bottom + kArticleGap;
    }
  }

 private:
  static eng::TextStyle style(const std::string& font, float size) {
    eng::TextStyle s;
    s.font = font;
    s.size = size;
    s.wrapWidth = 0.9f * app::W;
    s.align = eng::TextAlign::Left;
    return s;
  }
  static eng::TextStyle headingStyle() { return style(app::Data::articleFontHadder, 0.6f * app::Data::fontSize); }
  static eng::TextStyle paragraphStyle() { return style(app::Data::articleFont, 0.5f * app::Data::fontSize); }

  // A text at (kTextLeft, top), anchored at its top-left corner; gives its bottom.
  static float text(eng::Group group, const std::string& s, const eng::TextStyle& st, float top) {
    eng::Text t = eng::engine().display().text(group, s, st);
    t.setColor(kTextGrey);
    t.setAnchor(0, 0);
    t.setPosition(kTextLeft, top);
    return t.localBounds().bottom();
  }
};

const bool registered = app::registerScene("articles", [] { return std::make_unique<Articles>(); },
                                           app::ScenePictures{{"articleback.png"}, {}});

}  // namespace
