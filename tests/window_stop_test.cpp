// Stopping a windowed run, with or without a script: SIGTERM, SIGINT, or the window closed as its
// close button closes it. The run ends where the stop finds it: its clock moves no further, so no
// timer fires, no scene shows and nothing is written after the stop that was not asked for before
// it; the saves asked for before it still finish, stamped no later than the stop. A signal ends
// the program as if killed by it; a closed window exits 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "harness.h"
#include "virtual_display.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// How long after a stop its run may still be moving its clock: the turn that notices it, at most a
// frame and that turn's work away.
constexpr long long kNoticeMs = 500;

struct Line {
  long long time = 0;
  std::string text;
};

std::vector<Line> traceLines(const std::string& path) {
  std::vector<Line> out;
  std::istringstream in(test::readFile(path));
  for (std::string raw; std::getline(in, raw);) {
    Line l;
    std::istringstream words(raw);
    words >> l.time;
    std::getline(words >> std::ws, l.text);
    out.push_back(l);
  }
  return out;
}

long long msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// How a run is stopped; 0 for the window's close button.
std::string stopName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "a close"; }

bool stop(const test::VirtualDisplay& x, const test::WindowRun& run, int sig) {
  if (sig == 0) return test::askToClose(x, "picturebook");
  run.signal(sig);
  return true;
}

// A signal ends the program as if killed by it; a closed window exits 0.
void expectEndedBy(int status, int sig, const std::string& what) {
  if (sig != 0)
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": status " << status;
  else
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
}

}  // namespace

// A stop about a second into the loading screen, during the script's 30 s `until-scene` or with no
// script at all: nothing after it, the first launch's copies (due at 2000 ms) never written, and the
// program ended long before the script's time would run out.
TEST(WindowStop, AStopEndsTheRunWhereItFindsIt) {
  if (!test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    bool script;
    int sig;  // 0: the window is closed
  };
  const Case cases[] = {{true, SIGTERM}, {true, SIGINT}, {true, 0}, {false, SIGTERM}, {false, SIGINT}, {false, 0}};
  for (const Case& c : cases) {
    const std::string what = stopName(c.sig) + (c.script ? " during the script's wait" : " without a script");
    test::VirtualDisplay x;
    ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
    test::TempDir dir;
    const std::string tracePath = dir.path() + "/trace.txt", docs = dir.path() + "/docs";
    test::writeFile(dir.path() + "/script.txt", "until-scene menu 30000\nscreenshot " + dir.path() + "/shot.png\n");
    std::vector<std::string> args{"--trace", tracePath, "--documents", docs};
    if (c.script) args.insert(args.end(), {"--script", dir.path() + "/script.txt"});
    test::WindowRun run(x, args, {"HOME=" + dir.path()});
    ASSERT_TRUE(test::WindowRun::waitFor([&] { return test::windowShown(x, "picturebook"); }, 30000)) << what;
    // The window's clock starts after it is shown: it stands at most this far at the stop.
    const Clock::time_point shown = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(stop(x, run, c.sig)) << what;
    const long long stoppedAt = msSince(shown);
    std::optional<int> status = run.wait(15000);
    ASSERT_TRUE(status.has_value()) << what << ": the program did not end";
    expectEndedBy(*status, c.sig, what);
    for (const Line& l : traceLines(tracePath))
      EXPECT_LE(l.time, stoppedAt + kNoticeMs) << what << ": " << l.time << " " << l.text;
    EXPECT_FALSE(fs::exists(dir.path() + "/shot.png")) << what << ": a command ran after the stop";
    if (stoppedAt + kNoticeMs < app::kPreparationDelay) {
      for (const char* f : app::kFirstRunFiles) EXPECT_FALSE(fs::exists(docs + "/" + f)) << what << ": " << f;
    }
    EXPECT_EQ(run.output(), "") << what;
  }
}

// The Do section's save, stopped as soon as its tap has asked for it: the picture and its
// photo-library copy are still written, their lines stamped no later than the stop, and the quiz
// that the save goes on to is never shown. (Over 30 s of real time: the menu comes after 20 s.)
TEST(WindowStop, ASaveAskedForBeforeTheStopStillFinishesAtTheStop) {
  if (!test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  test::VirtualDisplay x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  test::TempDir dir;
  const std::string tracePath = dir.path() + "/trace.txt", docs = dir.path() + "/docs";
  // Four people chosen, each after the sound before has ended, then the save.
  test::writeFile(dir.path() + "/script.txt",
                  "until-scene menu 30000\nwait 500\ntap 640 460\nuntil-scene dodrag 8000\nwait 5000\n"
                  "drag 540 110 103 307 300\nwait 1800\ndrag 710 110 325 307 300\nwait 1800\n"
                  "drag 890 110 101 558 300\nwait 1800\ndrag 540 290 325 558 300\n"
                  "until-sound do_drag_title.mp3 8000\nwait 1000\ntap 810 730\nuntil-scene quiz 30000\n");
  test::WindowRun run(x, {"--trace", tracePath, "--documents", docs, "--script", dir.path() + "/script.txt"},
                      {"HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.path() + "/.config"});
  auto capture = [&]() -> std::optional<Line> {
    for (const Line& l : traceLines(tracePath))
      if (l.text.rfind("capture ", 0) == 0 && l.text.size() > 8 && l.text.substr(l.text.size() - 8) == " library")
        return l;
    return std::nullopt;
  };
  const bool asked = test::WindowRun::waitFor([&] { return capture().has_value(); }, 90000);
  run.signal(SIGTERM);
  std::optional<int> status = run.wait(15000);
  ASSERT_TRUE(asked) << "the save was never reached:\n" << test::readFile(tracePath) << run.output();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  expectEndedBy(*status, SIGTERM, "SIGTERM after the save");
  const long long askedAt = capture()->time;
  int saveLines = 0;
  for (const Line& l : traceLines(tracePath)) {
    EXPECT_LE(l.time, askedAt + kNoticeMs) << l.time << " " << l.text;
    EXPECT_NE(l.text, "scene show quiz");
    if (l.text == "file write photo.png" || l.text == "photo-library add photo-0001.png") ++saveLines;
  }
  EXPECT_EQ(saveLines, 2) << test::readFile(tracePath);
  EXPECT_TRUE(fs::is_regular_file(docs + "/photo.png"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() + "/Pictures/picturebook/photo-0001.png"));
  EXPECT_EQ(run.output(), "");
}
