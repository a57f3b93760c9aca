// Random taps, touches and drags in the How section for two virtual minutes, on a tablet and on a
// narrow phone, from several lessons: no error line. The monkey may go home and wander on.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/runner.h"
#include "how_harness.h"

TEST(HowMonkey, RunsCleanForTwoMinutes) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    const std::pair<const char*, std::uint64_t> starts[] = {
        {"howOne", 3}, {"howThree", 11}, {"howFour", 17}, {"howFive", 5}, {"howSix", 29}, {"howEight", 2}};
    for (const auto& [start, seed] : starts) {
      SCOPED_TRACE(std::string(app::deviceClassName(cls)) + " from " + start);
      howtest::HowRun r(apptest::devices()[app::classIndex(cls)]);
      r.go(start);
      const eng::Ms t0 = r.e.now();
      std::string error;
      EXPECT_EQ(eng::runMonkey(r.e, 120, seed, error), 0) << error;
      EXPECT_GE(r.e.now(), t0 + 120000);
      EXPECT_EQ(r.e.trace().errors(), 0);
    }
  }
}
