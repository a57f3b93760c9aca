// What SDL settles at its first use is settled before the engine starts a thread that calls SDL:
// a launch's first sounds and pictures, raced in many fresh processes (SDL's state is the
// process's), always load.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "harness.h"

TEST(FirstLoads, RacedInManyFreshProcessesNoSoundOrPictureIsLost) {
  // Before the settling, about one process in thirteen lost its sounds.
  constexpr int kRuns = 400;
  constexpr int kAtOnce = 8;
  test::TempDir dir;
  std::map<pid_t, std::string> running;  // each run's error file
  int started = 0, failed = 0, crashed = 0;
  std::string firstError;
  auto reap = [&](pid_t pid, int status) {
    const std::string errors = test::readFile(running[pid]);
    running.erase(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    ++(WIFEXITED(status) && WEXITSTATUS(status) == 1 ? failed : crashed);
    if (firstError.empty()) firstError = "status " + std::to_string(status) + ": " + errors;
  };
  while (started < kRuns || !running.empty()) {
    if (started < kRuns && int(running.size()) < kAtOnce) {
      const std::string errPath = dir.path() + "/err" + std::to_string(started++);
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(PB_FIRST_LOADS, PB_FIRST_LOADS, test::resourcesDir().c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      running[pid] = errPath;
      continue;
    }
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    ASSERT_GT(pid, 0);
    if (running.count(pid)) reap(pid, status);
  }
  EXPECT_EQ(failed, 0) << "of " << kRuns << " runs; the first: " << firstError;
  EXPECT_EQ(crashed, 0) << "of " << kRuns << " runs; the first: " << firstError;
}
