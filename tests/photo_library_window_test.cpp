// The desktop photo library in a windowed run: what adds killed in earlier runs left in the user's
// pictures folder is gone once the launch is under way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "virtual_display.h"

namespace fs = std::filesystem;

// The pictures folder is the one the user-dirs file names: a dead process's temporary there goes
// by the time the first-start copy is written, while a running process's temporary and the photos
// already there stay.
TEST(PhotoLibraryWindow, LaunchRemovesWhatKilledAddsLeftInThePicturesFolder) {
  if (!test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  test::VirtualDisplay x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  test::TempDir dir;
  const std::string config = dir.path() + "/config";
  const std::string library = dir.path() + "/pictures/picturebook";
  test::writeFile(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + dir.path() + "/pictures\"\n");
  const std::string dead = library + "/.adding.tmp99999999";
  const std::string running = library + "/.adding.tmp" + std::to_string(getpid());
  const std::string photo = library + "/photo-0001.png";
  for (const std::string& file : {dead, running, photo}) test::writeFile(file, "a picture");

  const std::string tracePath = dir.path() + "/trace.txt";
  test::WindowRun run(x, {"--documents", dir.path() + "/docs", "--trace", tracePath},
                      {"XDG_CONFIG_HOME=" + config});
  EXPECT_TRUE(test::WindowRun::waitFor(
      [&] { return test::readFile(tracePath).find("file write findMeGame.json") != std::string::npos; }, 20000))
      << run.output();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(test::readFile(running), "a picture");
  EXPECT_EQ(test::readFile(photo), "a picture");

  run.signal(SIGTERM);
  std::optional<int> ended = run.wait(20000);
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM) << "status " << *ended << ": " << run.output();
  EXPECT_EQ(run.output(), "");
}
