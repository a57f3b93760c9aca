// Random taps, touches and drags for two virtual minutes in each game and from the hub, on a tablet
// and on a narrow phone: no error line. The monkey may tap back or home and wander on.
#include <gtest/gtest.h>

#include <string>

#include "engine/runner.h"
#include "games_support.h"
#include "scenes/games/levelmenu.h"

namespace {

TEST(GamesMonkey, RunsCleanForTwoMinutes) {
  struct Start {
    const char* scene;
    int level;
    std::uint64_t seed;
  };
  const Start starts[] = {{"gameMenu", 0, 3}, {"memoryGame", 1, 11}, {"memoryGame", 3, 12}, {"findmeGame", 3, 17}};
  for (const apptest::Device& d : {apptest::devices()[app::classIndex(app::DeviceClass::ipad)],
                                   apptest::devices()[app::classIndex(app::DeviceClass::otherUpTo860)]}) {
    for (const Start& s : starts) {
      SCOPED_TRACE(std::string(app::deviceClassName(d.cls)) + " from " + s.scene + " " + std::to_string(s.level));
      test::TempDir docs;
      gamestest::Launch run(docs.path(), d);
      const games::LevelRow& row = games::kLevelRows[std::size_t(std::max(s.level, 1) - 1)];
      app::data.level = row.level;
      app::data.levelValue = row.levelValue;
      app::data.pairValue = row.pairValue;
      app::data.coverImg = row.coverImg;
      app::data.time = 60;
      run.go(s.scene);
      const eng::Ms t0 = run.e().now();
      std::string error;
      EXPECT_EQ(eng::runMonkey(run.e(), 120, s.seed, error), 0) << error;
      EXPECT_GE(run.e().now(), t0 + 120000);
      EXPECT_EQ(run.e().trace().errors(), 0);
    }
  }
}

}  // namespace
