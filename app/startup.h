// Start-up, the app's entry: it sets up what lives for the whole run (the settings record, the
// stage metrics, the scenes, the shared animation sheets), places the three JSON files in the
// documents folder on the first launch, and shows the loading screen, which is no scene, for at
// least 17 seconds before it switches to the splash.
#pragma once

#include <array>

#include "engine/engine.h"

namespace app {

// Runs start-up as one dispatch of the engine: hides the status bar, gives `data` its initial
// values, fixes the device class, content area and stage metrics, installs every scene, shows the
// loading screen and starts the 2000 ms timer of the preparation step. The preparation step
// copies the JSON files and builds the shared sheets, then starts the 15000 ms wait; the
// finishing step removes the loading screen and switches to "splash".
void startUp(eng::Engine& engine);

inline constexpr eng::Ms kPreparationDelay = 2000;
inline constexpr eng::Ms kLoadingWait = 15000;

// The files the first-run copy places, in the order in which it handles them.
inline constexpr std::array<const char*, 3> kFirstRunFiles = {"articlesinfo.json", "mGame.json", "findMeGame.json"};

// The first-run copy: each file that cannot be opened in the documents folder is read from the
// packaged resources (an empty list when it is missing there or does not decode) and written into
// the documents folder. A file that can be opened is left untouched; one that cannot be written
// stays missing, to be tried again on the next launch.
void firstRunCopy();

// The work of the preparation step: the removal of temporary files that killed saves of earlier
// runs left in the documents folder and the photo library's folder, the first-run copy, then the
// 42 shared sheets in table order.
void prepareRun();

// The loading screen's group while it is shown (a removed handle afterwards).
eng::Group loadingGroup();

}  // namespace app
