#include "app/startup.h"

#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"

namespace app {

namespace {

// Start-up's own state: the handles of its two timers and the loading screen until it goes.
struct StartupState {
  std::vector<eng::TimerHandle> timers;
  eng::Group loading;
};
StartupState g_startup;

void finishingStep() {
  eng::Timers& timers = eng::engine().timers();
  for (eng::TimerHandle& h : g_startup.timers) timers.cancel(h);
  g_startup.timers.clear();
  g_startup.loading.remove();
  g_startup.loading = eng::Group();
  switchToScene("splash");
}

void preparationStep() {
  prepareRun();
  g_startup.timers.push_back(eng::engine().timers().after(kLoadingWait, finishingStep));
  // The splash follows the loading screen: it is readied meanwhile.
  prefetchScene("splash");
}

// The loading screen: the background stretched over the whole screen and the looping loading
// animation over its centre, in a group of its own on the stage.
void buildLoadingScreen(eng::Engine& engine) {
  eng::Group group = engine.display().group(eng::Group());
  centredPicture(group, Data::assets + "background.jpg", BW, BH);
  eng::Sprite animation = engine.display().sprite(group, buildSheet(kLoadingSheet), loadingOptions());
  sheetScaling(animation);
  animation.setPosition(centerX, centerY);
  animation.play();
  g_startup.loading = group;
}

}  // namespace

void firstRunCopy() {
  eng::Files& files = eng::engine().files();
  for (const char* name : kFirstRunFiles) {
    if (files.canOpen(name, eng::Dir::Documents)) continue;  // whatever it holds, it stays
    saveData(fetchData(name, eng::Dir::Resources), name);
  }
}

void prepareRun() {
  eng::engine().files().removeStaleTemporaries();
  eng::engine().photoLibrary().removeStaleTemporaries();
  firstRunCopy();
  buildSharedSheets();
}

eng::Group loadingGroup() { return g_startup.loading; }

void startUp(eng::Engine& engine) {
  engine.start([&engine] {
    g_startup = StartupState{};
    engine.hideStatusBar();
    resetData();
    configureLaunch(engine);
    setStageMetrics(engine.stage());
    // Every scene is known to the scene manager before the first switch.
    installScenes();
    buildLoadingScreen(engine);
    prefetchSharedSheets();
    g_startup.timers.push_back(engine.timers().after(kPreparationDelay, preparationStep));
  });
}

}  // namespace app
