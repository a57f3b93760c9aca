/*
 * Checks how sounds are loaded, played, paused, stopped and released, on virtual time rather than
 * by ear. Most tests use the audio object of a headless engine, begin work through e.start and
 * move the clock with e.advance, so completions can be pinned to a millisecond. A completion
 * callback gets true when its play ran to the end and false when it was stopped or had nothing to
 * play. The release test swaps in a counting backend whose log shows loads and unloads in order.
 */
#include <gtest/gtest.h>

#include "harness.h"

using namespace eng;

namespace {

class AudioTest : public ::testing::Test {
 protected:
  // The order of these members matters: e is built from the path of docs, and a refers into e.
  // Destruction runs the other way, so the directory outlives the engine.
  test::TempDir docs;
  Engine e{test::headlessOptions(docs.path())};
  Audio& a = e.audio();
  const std::string click = "sounds/sfx/click.mp3";
};

}  // namespace

TEST_F(AudioTest, OncePlayCompletesAfterItsDecodedLength) {
  Sound s = a.load(click);
  ASSERT_TRUE(s);
  Ms len = a.length(s);
  EXPECT_GT(len, 20);
  std::vector<std::pair<Ms, bool>> done;
  e.start([&] { a.play(s, false, [&](bool ok) { done.push_back({e.now(), ok}); }); });
  // One millisecond short of the length nothing may have completed; the next step lands exactly on
  // it.
  e.advance(len - 1);
  EXPECT_TRUE(done.empty());
  e.advance(1);
  EXPECT_EQ(done, (std::vector<std::pair<Ms, bool>>{{len, true}}));
  EXPECT_EQ(test::traceOf(e, "sound"),
            (std::vector<std::string>{"0 sound play " + click, std::to_string(len) + " sound end " + click}));
}

TEST_F(AudioTest, StopAllReportsNotFinishedAfterTheHandler) {
  Sound s = a.load(click);
  std::vector<std::string> got;
  e.start([&] {
    a.play(s, true, [&](bool ok) { got.push_back(ok ? "loop done" : "loop stopped"); });
    a.play(s, false, [&](bool ok) { got.push_back(ok ? "once done" : "once stopped"); });
  });
  e.advance(10);
  e.start([&] {
    a.stopAll();
    got.push_back("handler ends");
  });
  // Moves no time but lets waiting completions run. They are expected behind "handler ends", so
  // stopAll must not call them from inside itself.
  e.advance(0);
  EXPECT_EQ(got, (std::vector<std::string>{"handler ends", "loop stopped", "once stopped"}));
  // A stopped play must not complete again when its natural end would have come, so the count
  // stays at three.
  e.advance(100000);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(a.activePlays(), 0);
}

TEST_F(AudioTest, PausedTimeDoesNotCount) {
  Sound s = a.load(click);
  Ms len = a.length(s);
  Ms end = -1;
  PlayHandle h;
  e.start([&] { h = a.play(s, false, [&](bool) { end = e.now(); }); });
  e.advance(5);
  a.pause(h);
  // At 1005 only 5 ms have been played, so len - 5 remain and the end falls at len + 1000. The
  // last advance runs 5 ms past that.
  e.advance(1000);
  a.resume(h);
  a.resume(h);  // not paused: nothing
  e.advance(len);
  EXPECT_EQ(end, len + 1000);
  // A pause and a resume are traced once each; repeats that change nothing are not.
  EXPECT_EQ(test::traceOf(e, "sound"),
            (std::vector<std::string>{"0 sound play " + click, "5 sound pause " + click, "1005 sound resume " + click,
                                      std::to_string(len + 1000) + " sound end " + click}));
}

TEST_F(AudioTest, MissingSoundIsReportedAndCompletesOnTheNextTurn) {
  Sound s = a.load("sounds/sfx/no-such.mp3");
  EXPECT_FALSE(s);
  EXPECT_EQ(e.trace().errors(), 1);
  std::vector<std::string> got;
  e.start([&] {
    // Playing a sound that failed to load still answers through the callback, with false, and only
    // after the handler has returned.
    a.play(s, false, [&](bool ok) { got.push_back(ok ? "done" : "failed"); });
    got.push_back("after play");
  });
  e.advance(0);
  EXPECT_EQ(got, (std::vector<std::string>{"after play", "failed"}));
}

TEST_F(AudioTest, ManyVoicesAtOnce) {
  Sound s = a.load(click);
  int done = 0;
  e.start([&] {
    // Adds one only for true, so a voice that was refused or cut short would leave the total below
    // 40.
    for (int i = 0; i < 40; ++i) a.play(s, false, [&](bool ok) { done += ok; });
  });
  e.advance(a.length(s));
  EXPECT_EQ(done, 40);
}

TEST_F(AudioTest, CompletionOfAGoneOwnerIsDropped) {
  Sound s = a.load(click);
  int calls = 0;
  auto owner = std::make_shared<Owner>("scene");
  e.start([&] {
    EventLoop::OwnerScope scope(e.loop(), owner);
    a.play(s, false, [&](bool) { ++calls; });
    a.play(s, true, [&](bool) { ++calls; });
  });
  owner.reset();
  e.advance(10);
  e.start([&] { a.stopAll(); });
  e.advance(a.length(s));
  EXPECT_EQ(calls, 0);
}

namespace {

// A real-time backend that only counts what it holds, so that releasing can be watched.
class CountingBackend final : public AudioBackend {
 public:
  explicit CountingBackend(std::vector<std::string>& log) : log_(log) {}
  bool realtime() const override { return true; }
  std::optional<Ms> load(int sound, const std::string&, std::string&) override {
    log_.push_back("load " + std::to_string(sound));
    return 100;
  }
  void unload(int sound) override { log_.push_back("unload " + std::to_string(sound)); }
  bool start(int, int, bool) override { return true; }
  void pause(int) override {}
  void resume(int) override {}
  void stop(int) override {}
  // Adds nothing to the list, so no play ends by itself here; the looping one lasts until stopAll.
  void finished(std::vector<int>&) override {}

 private:
  std::vector<std::string>& log_;
};

}  // namespace

TEST(AudioRelease, SamplesGoWithTheOwnersThatLoadedThem) {
  test::TempDir docs;
  Engine e{test::headlessOptions(docs.path())};
  std::vector<std::string> log;
  // A second Audio on the engine's loop. It is declared after log, which its backend holds by
  // reference, so it is destroyed first.
  Audio a(e.loop(), std::make_unique<CountingBackend>(log), e.files().resourcesDir());
  auto sceneA = std::make_shared<Owner>("a");
  auto sceneB = std::make_shared<Owner>("b");
  PlayHandle looping;
  {
    EventLoop::OwnerScope in(e.loop(), sceneA);
    a.load("sounds/sfx/click.mp3");       // 1: only scene a
    a.load("sounds/sfx/menuclick.mp3");   // 2: scene a and scene b
    looping = a.play(a.load("sounds/sfx/select.mp3"), true);  // 3: still playing
  }
  {
    EventLoop::OwnerScope in(e.loop(), sceneB);
    // The same file gives the same sound, so five loads leave four resident.
    a.load("sounds/sfx/menuclick.mp3");
  }
  a.load("sounds/sfx/splash.mp3");  // 4: no owner, kept for the run
  EXPECT_EQ(a.residentSounds(), 4);

  sceneA.reset();
  // Only sound 1 may go: scene b still holds 2, sound 3 is playing and 4 has no owner to lose.
  a.releaseUnused();
  EXPECT_EQ(log.back(), "unload 1");
  EXPECT_EQ(a.residentSounds(), 3);

  sceneB.reset();
  e.start([&] { a.stopAll(); });
  e.advance(0);
  a.releaseUnused();
  EXPECT_EQ(a.residentSounds(), 1);  // only the one loaded with no owner

  // A released sound loads again when asked for, keeping its id and length.
  log.clear();
  Sound again = a.load("sounds/sfx/click.mp3");
  EXPECT_EQ(again.id, 1);
  EXPECT_EQ(a.length(again), 100);
  EXPECT_EQ(log, (std::vector<std::string>{"load 1"}));
}

TEST(AudioRelease, ABackendThatKeepsNoSamplesHoldsNothingToRelease) {
  test::TempDir docs;
  Engine e{test::headlessOptions(docs.path())};
  // The silent backend only tells lengths: nothing is released, nothing decoded twice.
  auto owner = std::make_shared<Owner>("scene");
  {
    EventLoop::OwnerScope in(e.loop(), owner);
    e.audio().load("sounds/sfx/click.mp3");
  }
  owner.reset();
  e.audio().releaseUnused();
  EXPECT_EQ(e.audio().residentSounds(), 1);
}
