/*
 * Loads sprite sheets from descriptors written for each case and checks the resulting sheet
 * together with the "error " lines left in the engine's trace. The fixture gives an engine a
 * private resources folder with one real image, so a case writes its JSON first, then calls
 * loadSheet, then reads the trace. One test runs a second engine over the same folder and compares
 * the two sheet by sheet. The last test needs no fixture: it drives the mixer directly and checks
 * which play its finished reports name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/audio.h"
#include "harness.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A resources folder of its own with one real sheet image and the descriptors a case writes.
class SheetLoadTest : public ::testing::Test {
 protected:
  test::TempDir res;
  test::TempDir docs;
  // Declared after the folders, so it is destroyed first and the engine is gone before either
  // folder object.
  std::unique_ptr<Engine> e;

  void SetUp() override {
    fs::create_directories(res.path() + "/sprites");
    fs::copy_file(test::resourcesDir() + "/sprites/homeanim.png", res.path() + "/sprites/img.png");
    auto o = test::headlessOptions(docs.path());
    o.resources = res.path();
    e = std::make_unique<Engine>(o);
  }
  void descriptor(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a following loadSheet reads it.
    std::ofstream(res.path() + "/sprites/" + name + ".json") << text;
  }
};

}  // namespace

TEST_F(SheetLoadTest, BadDescriptorsAreErrorsNamingTheSheet) {
  descriptor("good", R"({"sheet":{"frames":[{"x":0,"y":0,"width":4,"height":4}]}})");
  descriptor("notjson", "{frames");
  descriptor("outside", R"({"sheet":{"frames":[{"x":0,"y":0,"width":99999,"height":4}]}})");
  struct Case {
    const char* name;
    const char* image;
    const char* error;  // "" for none
  };
  // The last case reuses the valid "good" descriptor with an absent image, which shows that the
  // two files are checked separately.
  const Case cases[] = {
      {"good", "sprites/img.png", ""},
      {"missing", "sprites/img.png", "sheet sprites.missing: descriptor sprites/missing.json is missing"},
      {"notjson", "sprites/img.png", "sheet sprites.notjson: descriptor is not JSON"},
      {"outside", "sprites/img.png", "sheet sprites.outside: frame 1 lies outside its image"},
      {"good", "sprites/none.png", "sheet sprites.good: image sprites/none.png is missing"},
  };
  for (const auto& c : cases) {
    // The engine is shared by all cases, so lines left from the case before must go or they would
    // count for this one.
    e->trace().clear();
    SheetRef s = e->loadSheet(std::string("sprites.") + c.name, c.image);
    EXPECT_EQ(s != nullptr, std::string(c.error).empty()) << c.name;
    std::string got;
    for (auto& l : e->trace().lines())
      if (l.text.rfind("error ", 0) == 0) got = l.text.substr(6);
    if (*c.error) {
      // Only the start is compared, so a message may carry further detail after the expected
      // words. A shorter or empty message just compares unequal, since substr clamps the length.
      EXPECT_EQ(got.substr(0, std::string(c.error).size()), c.error) << c.name;
    }
    // A sprite of a sheet that failed draws nothing and takes no taps, and nothing crashes.
    Sprite sp = e->display().sprite(Group(), s, Sequence{"x", 1, 1, 100, 1});
    sp.onTap([](Node, const TapEvent&) { return true; });
    sp.play();
    e->tap(0, 0);
    e->advance(200);
  }
}

// Frame numbers are whole numbers that an int holds, and the check that a frame lies within its
// image cannot overflow.
TEST_F(SheetLoadTest, FrameNumbersAreWholeAndInRangeWithoutOverflow) {
  const std::string notWhole = "has a number that is not a whole number from 0 to 2147483647";
  struct Case {
    const char* name;
    const char* frame;
    std::string error;  // after "sheet sprites.NAME: frame 1 "; "" for none
  };
  // In "xwrap", 2147483600 + 100 is 2147483700, which 32-bit wrapping would turn into -2147483596,
  // a right edge that seems to lie inside the image. In "ywrap" the sum would wrap to -2.
  // "beyondint" is 2 to the power 32, which cut to 32 bits would be 0. 1.0 passes because it is
  // whole, while a quoted "0" counts as no number at all.
  const Case cases[] = {
      {"fits", R"("x":1,"y":2,"width":4,"height":4)", ""},
      {"wholefloat", R"("x":1.0,"y":0,"width":4,"height":4)", ""},
      {"trimmed", R"("x":0,"y":0,"width":4,"height":4,"sourceX":3,"sourceY":3,"sourceWidth":9,"sourceHeight":9)", ""},
      {"xwrap", R"("x":2147483600,"y":0,"width":100,"height":4)", "lies outside its image"},
      {"ywrap", R"("x":0,"y":2147483647,"width":4,"height":2147483647)", "lies outside its image"},
      {"huge", R"("x":1e30,"y":0,"width":4,"height":4)", notWhole},
      {"beyondint", R"("x":0,"y":0,"width":4294967296,"height":4)", notWhole},
      {"negative", R"("x":-1,"y":0,"width":4,"height":4)", notWhole},
      {"fraction", R"("x":0.5,"y":0,"width":4,"height":4)", notWhole},
      {"negativewidth", R"("x":0,"y":0,"width":-4,"height":4)", notWhole},
      {"source", R"("x":0,"y":0,"width":4,"height":4,"sourceX":1e300,"sourceY":0,"sourceWidth":9,"sourceHeight":9)",
       notWhole},
      {"text", R"("x":"0","y":0,"width":4,"height":4)", "lacks x, y, width or height"},
  };
  for (const auto& c : cases) {
    // The fragment becomes the sole frame of its sheet, which is why each expected message says
    // frame 1.
    descriptor(c.name, std::string(R"({"sheet":{"frames":[{)") + c.frame + "}]}}");
    e->trace().clear();
    SheetRef s = e->loadSheet(std::string("sprites.") + c.name, "sprites/img.png");
    std::vector<std::string> errors;
    for (auto& l : e->trace().lines())
      if (l.text.rfind("error ", 0) == 0) errors.push_back(l.text.substr(6));
    if (c.error.empty()) {
      EXPECT_NE(s, nullptr) << c.name;
      // The streamed part is evaluated only when the check fails, so front() is not reached on an
      // empty vector.
      EXPECT_TRUE(errors.empty()) << c.name << ": " << errors.front();
    } else {
      EXPECT_EQ(s, nullptr) << c.name;
      // Comparing whole vectors also demands that a bad sheet writes exactly one error line.
      EXPECT_EQ(errors, std::vector<std::string>{"sheet sprites." + std::string(c.name) + ": frame 1 " + c.error})
          << c.name;
    }
  }
}

// A run that decodes ahead reads the descriptors asked for ahead on another thread: the sheets
// it builds from them, and the error lines it writes, are those of a run that reads each at its
// build. Asked twice, while an earlier reading is still going, or not asked at all, the same.
TEST_F(SheetLoadTest, DescriptorsReadAheadGiveWhatABuildReads) {
  descriptor("good", R"({"sheet":{"frames":[{"x":0,"y":0,"width":4,"height":4},)"
                     R"({"x":4,"y":0,"width":4,"height":4,"sourceX":1,"sourceY":2,"sourceWidth":9,"sourceHeight":9}]}})");
  descriptor("other", R"({"sheet":{"frames":[{"x":1,"y":1,"width":5,"height":5}]}})");
  descriptor("notjson", "{frames");
  descriptor("outside", R"({"sheet":{"frames":[{"x":0,"y":0,"width":99999,"height":4}]}})");
  test::TempDir aheadDocs;
  auto o = test::headlessOptions(aheadDocs.path());
  // Both engines read the same descriptors and images, so a difference can come only from how they
  // read them.
  o.resources = res.path();
  o.headless = false;  // decodes ahead, though no window opens
  Engine ahead(o);
  ASSERT_TRUE(ahead.decodesAhead());
  ahead.prefetchSheets({"sprites.good", "sprites.missing", "sprites.notjson"});
  ahead.prefetchSheets({"sprites.good", "sprites.outside", "sprites.other"});  // good: asked already
  struct Case {
    const char* name;
    const char* image;
  };
  // "other" has a good descriptor but no image, so its error arises after the descriptor was read
  // ahead. "notasked" has no descriptor and was not prefetched, so both engines must report it
  // missing.
  const Case cases[] = {
      {"good", "sprites/img.png"},  {"missing", "sprites/img.png"}, {"notjson", "sprites/img.png"},
      {"outside", "sprites/img.png"}, {"other", "sprites/none.png"}, {"good", "sprites/img.png"},  // read again
      {"notasked", "sprites/img.png"},
  };
  // Clearing the trace here means each call returns just the lines written since the last one.
  auto errors = [](Engine& from) {
    std::vector<std::string> lines;
    for (auto& l : from.trace().lines())
      if (l.text.rfind("error ", 0) == 0) lines.push_back(l.text);
    from.trace().clear();
    return lines;
  };
  for (const auto& c : cases) {
    const std::string name = std::string("sprites.") + c.name;
    SheetRef read = e->loadSheet(name, c.image);
    SheetRef readAhead = ahead.loadSheet(name, c.image);
    EXPECT_EQ(errors(ahead), errors(*e)) << c.name;
    // Stops the test if only one engine built the sheet. After it, the null check on `read` covers
    // both pointers.
    ASSERT_EQ(readAhead != nullptr, read != nullptr) << c.name;
    if (!read) continue;
    EXPECT_EQ(readAhead->name, read->name) << c.name;
    EXPECT_EQ(readAhead->image, read->image) << c.name;
    EXPECT_EQ(readAhead->canvasWidth, read->canvasWidth) << c.name;
    EXPECT_EQ(readAhead->canvasHeight, read->canvasHeight) << c.name;
    // Must hold before the loop, which indexes both frame lists by the size of one.
    ASSERT_EQ(readAhead->frames.size(), read->frames.size()) << c.name;
    for (std::size_t i = 0; i < read->frames.size(); ++i) {
      const SheetFrame& a = readAhead->frames[i];
      const SheetFrame& b = read->frames[i];
      EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height, a.trimmed, a.sourceX, a.sourceY, a.sourceWidth, a.sourceHeight),
                std::tie(b.x, b.y, b.width, b.height, b.trimmed, b.sourceX, b.sourceY, b.sourceWidth, b.sourceHeight))
          << c.name << " frame " << i + 1;
    }
  }
}

// Play 1 is halted and play 2 started before anyone collects the finished reports, so the report
// of the halt is still waiting when the new play begins. It must name play 1 alone.
TEST(MixerAudio, AStaleReportNeverEndsALaterPlay) {
  std::string why;
  auto mixer = makeMixerAudio(why);  // the test run uses SDL's dummy audio driver
  if (!mixer) GTEST_SKIP() << "no audio device: " << why;
  ASSERT_TRUE(mixer->realtime());
  ASSERT_TRUE(mixer->load(1, test::resourcesDir() + "/sounds/sfx/menu_nomalbg.mp3", why).has_value()) << why;
  // Waits for the decoding to end, so a file that fails to decode stops the test here with its own
  // error and not at start.
  const AudioBackend::Decoded loaded = mixer->waitDecoded(1);
  ASSERT_TRUE(loaded.length.has_value()) << loaded.error;
  ASSERT_TRUE(mixer->start(1, 1, false));
  mixer->flush();
  mixer->stop(1);  // the mixer reports the halted channel
  ASSERT_TRUE(mixer->start(2, 1, true));
  mixer->flush();
  std::vector<int> finished;
  mixer->finished(finished);
  EXPECT_EQ(finished, std::vector<int>{1});
  // Emptied so that the second call shows only what it adds itself: play 1 must not be reported
  // twice.
  finished.clear();
  mixer->finished(finished);
  EXPECT_TRUE(finished.empty());  // play 2 goes on
  mixer->stop(2);
}
