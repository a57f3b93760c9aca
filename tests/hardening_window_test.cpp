// Hostile conditions of a windowed run: pictures that fail to decode on the decoder's workers, and
// a display that goes away while the window is up.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/decoder.h"
#include "harness.h"
#include "virtual_display.h"

namespace fs = std::filesystem;

namespace {

std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

}  // namespace

// Pictures that fail inside the image library, decoded on the workers (nothing here decodes on
// the calling thread): each result says why, and the workers' SDL state (the error text each
// failure leaves) goes with them. In the sanitizer build the leak check at the end of this test's
// process sees whatever a worker left.
TEST(HostileWorkers, PicturesThatFailToDecodeLeaveNothingOfTheWorkersBehind) {
  test::TempDir res;
  const std::string png = "\x89PNG\r\n\x1a\n";
  const std::string header = be32(13) + "IHDR" + be32(16) + be32(16) + std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
  struct Case {
    const char* name;
    std::string bytes;  // nullptr-like: "-" for no file at all
  };
  const Case cases[] = {
      {"missing.png", "-"},
      {"empty.png", ""},
      {"signature.png", png},
      {"nopixels.png", png + header + be32(0) + "IEND" + be32(0xAE426082)},
      {"truncated.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)},
      {"text.jpg", "not a picture at all"},
  };
  std::set<std::string> waiting;
  {
    eng::PictureDecoder decoder(res.path(), 3);
    for (const auto& c : cases) {
      if (c.bytes != "-") test::writeFile(res.path() + "/" + c.name, c.bytes);
      decoder.request(c.name);
      waiting.insert(c.name);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
      decoder.waitForAny(100);
      for (auto& r : decoder.finished()) {
        EXPECT_EQ(r.surface, nullptr) << r.path;
        if (r.surface) SDL_FreeSurface(r.surface);
        EXPECT_FALSE(r.error.empty()) << r.path;
        waiting.erase(r.path);
      }
    }
  }
  EXPECT_TRUE(waiting.empty()) << waiting.size() << " pictures never came back";
}

// The display of a windowed run goes away: the server ends, or the desktop breaks the program's
// connection. The program says so once in a message of its own, shuts down and exits 1 (not from
// inside Xlib, with Xlib's message); in the sanitizer build nothing leaks on the way (leaks wholly
// inside system libraries are suppressed by name, scripts/lsan.supp).
TEST(HostileDisplay, ALostDisplayEndsTheRunWithOneMessageAndACleanShutdown) {
  if (!test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: no X server to lose";
  struct Case {
    const char* what;
    std::function<bool(test::VirtualDisplay&)> lose;
  };
  const Case cases[] = {
      {"the server ends", [](test::VirtualDisplay& x) { return x.stop(), true; }},
      {"the client is killed", [](test::VirtualDisplay& x) { return test::killClientOf(x, "picturebook"); }},
  };
  for (const auto& c : cases) {
    test::VirtualDisplay x;
    ASSERT_FALSE(x.name().empty()) << c.what << ": Xvfb did not start";
    test::TempDir docs;
    const std::string tracePath = docs.path() + "/trace.txt";
    test::WindowRun run(x, {"--documents", docs.path() + "/docs", "--trace", tracePath});
    // Once the first-start copy has run, the window is up and its loop turning.
    test::WindowRun::waitFor(
        [&] { return test::readFile(tracePath).find("file write findMeGame.json") != std::string::npos; }, 20000);
    EXPECT_TRUE(c.lose(x)) << c.what;
    std::optional<int> ended = run.wait(20000);
    if (!ended) {
      ADD_FAILURE() << c.what << ": the program did not end";
      continue;
    }
    const int status = *ended;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": status " << status;
    EXPECT_EQ(run.output(), "picturebook: the connection to the display was lost; quitting\n")
        << c.what << "; the X server printed:\n" << x.log();
    const std::string trace = test::readFile(tracePath);
    EXPECT_NE(trace.find("file write findMeGame.json\n"), std::string::npos) << c.what;
    EXPECT_EQ(trace.back(), '\n') << c.what;
  }
}
