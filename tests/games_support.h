// A launch of the app for the Games section's tests: an engine on a documents folder that outlives
// it (so that a second launch finds the best-score files of the first), the settings record fresh,
// the shared sheets built, every scene installed, and the packaged best-score files copied as the
// first start copies them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"

namespace gamestest {

namespace fs = std::filesystem;

inline std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }

inline eng::Point centre(const eng::Node& n) { return apptest::centreOf(n.contentBounds()); }

class Launch {
 public:
  enum class Files { packaged, none };
  explicit Launch(const std::string& documents, const apptest::Device& d = apptest::devices()[0],
                  Files files = Files::packaged, const std::string& resources = test::resourcesDir())
      : documents_(documents) {
    if (files == Files::packaged)
      for (const char* f : {"mGame.json", "findMeGame.json"})
        fs::copy_file(fs::path(resources) / f, fs::path(documents) / f, fs::copy_options::overwrite_existing);
    eng::EngineOptions o = test::headlessOptions(documents, d.model, d.pixelW, d.pixelH);
    o.resources = resources;
    engine_ = std::make_unique<eng::Engine>(o);
    app::configureLaunch(*engine_);
    app::resetData();
    app::setStageMetrics(engine_->stage());
    app::buildSharedSheets();
    app::installScenes();
  }
  eng::Engine& e() { return *engine_; }

  void go(const std::string& scene) {
    e().start([&] { app::switchToScene(scene); });
  }
  std::string current() { return e().scenes().displayName(e().scenes().current()); }
  eng::Group view() { return e().scenes().viewOf(e().scenes().current()); }
  eng::Node find(const std::string& name) { return apptest::findNamed(view(), name); }
  eng::Sprite sprite(const std::string& name) { return eng::Sprite(find(name).shared()); }
  std::string text(const std::string& name) { return eng::Text(find(name).shared()).text(); }
  void tap(eng::Point p) { e().tap(p.x, p.y); }
  void tapOn(const std::string& name) { tap(centre(find(name))); }
  // A sprite's tap area is the drawn part of its frame, not its canvas.
  void tapDrawn(const std::string& name) { tap(apptest::centreOf(apptest::drawnOnScreen(sprite(name)))); }

  eng::Ms length(const std::string& sfxFile) { return e().audio().length(sfx(sfxFile)); }
  eng::Ms when(const std::string& text, eng::Ms from = 0) { return test::timeOf(e(), text, from); }
  std::size_t count(const std::string& text, eng::Ms from = 0) { return test::countOf(e(), text, from); }
  std::optional<eng::Json> file(const std::string& name) {
    const fs::path p = fs::path(documents_) / name;
    if (!fs::is_regular_file(p)) return std::nullopt;
    return eng::decodeJson(test::readFile(p));
  }

 private:
  std::string documents_;
  std::unique_ptr<eng::Engine> engine_;
};

}  // namespace gamestest
