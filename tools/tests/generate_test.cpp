/*
 * Runs the whole generator against a throwaway folder and inspects the files it leaves on disk.
 * The fixture builds a manifest folder and a data folder; a test then writes its manifest text to
 * a.txt, calls resgen::generate and checks the counts and errors in the returned Report, and in
 * the first two tests the output files too. Several calls within one test share the same output
 * folder, so a later call is judged against what the earlier ones left there.
 */
#include "generate.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using resgen::Options;
using resgen::Report;

namespace {

class Generate : public ::testing::Test {
 protected:
  // Process id plus test name keep test processes running side by side apart. The folder is wiped
  // first because a crashed run never reaches TearDown and process ids get reused. out/ is not
  // created here, so the first generate() starts without it.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("resgen-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "manifest");
    fs::create_directories(root_ / "data");
    std::ofstream(root_ / "data" / "scores.json") << "[{\"highScore\":0}]\n";
    options_.manifestDir = root_ / "manifest";
    options_.outDir = root_ / "out";
    options_.jobs = 4;
    options_.fingerprint = "test";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The temporary stream truncates the file and closes it at the end of the statement, so a second
  // call replaces the manifest and generate() reads the complete text.
  void writeManifest(const std::string& text) { std::ofstream(root_ / "manifest" / "a.txt") << text; }
  fs::path out(const std::string& p) const { return root_ / "out" / p; }

  fs::path root_;
  Options options_;
};

// Five entries, so a full run counts five even though the sheet writes two files, a PNG and its
// JSON. The json source is relative to the manifest folder.
const char* kManifest =
    "picture assets/wide.png 40x30\n"
    "picture assets/photo.jpg 64x48\n"
    "sound sounds/sfx/tap.mp3 150 effect\n"
    "json scores.json ../data/scores.json\n"
    "sheet anim 120x90 6 anim/\n"
    "  1 blank 1\n"
    "  2-4 tween 20x20@0,0 40x40@80,50\n"
    "  5 full\n"
    "  6 repeat 3\n";

TEST_F(Generate, MakesEveryKindOfOutput) {
  writeManifest(kManifest);
  Report r = resgen::generate(options_);
  // The streamed message is evaluated only on failure, so front() is not called on an empty error
  // list.
  ASSERT_TRUE(r.ok()) << r.errors.front();
  EXPECT_EQ(r.made, 5);

  struct Pic {
    const char* path;
    int w, h;
  };
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  for (Pic p : {Pic{"assets/wide.png", 40, 30}, Pic{"assets/photo.jpg", 64, 48}}) {
    SDL_Surface* s = IMG_Load(out(p.path).c_str());
    ASSERT_NE(s, nullptr) << p.path << ": " << IMG_GetError();
    EXPECT_EQ(s->w, p.w);
    EXPECT_EQ(s->h, p.h);
    SDL_FreeSurface(s);
  }

  std::ifstream descFile(out("sprites/anim.json"));
  nlohmann::json desc = nlohmann::json::parse(descFile);
  SDL_Surface* sheet = IMG_Load(out("sprites/anim.png").c_str());
  ASSERT_NE(sheet, nullptr) << IMG_GetError();
  const auto& frames = desc["sheet"]["frames"];
  ASSERT_EQ(frames.size(), 6u);
  for (const auto& f : frames) {
    EXPECT_GE(f["x"].get<int>(), 0);
    EXPECT_GE(f["y"].get<int>(), 0);
    EXPECT_LE(f["x"].get<int>() + f["width"].get<int>(), sheet->w);
    EXPECT_LE(f["y"].get<int>() + f["height"].get<int>(), sheet->h);
  }
  EXPECT_EQ(desc["sheet"]["sheetContentWidth"], sheet->w);
  // Frame 1 is "blank 1": a single pixel placed at the canvas corner.
  EXPECT_EQ(frames[0]["width"], 1);
  EXPECT_EQ(frames[0]["sourceX"], 0);
  EXPECT_FALSE(frames[4].contains("sourceX"));  // untrimmed
  EXPECT_EQ(frames[4]["width"], 120);
  // Frame 6 repeats frame 3, so the whole entry matches, sheet position included.
  EXPECT_EQ(frames[5], frames[2]);
  // Keys count from 0000 but values count from 1, so key 0005 is frame 6.
  EXPECT_EQ(desc["frameIndex"]["anim/0005"], 6);
  // The blank picture is transparent, a drawn one is not.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(sheet, SDL_PIXELFORMAT_RGBA32, 0);
  // pitch is in bytes and RGBA32 takes four per pixel, so pitch / 4 steps over any row padding as
  // well.
  auto alphaAt = [&](int x, int y) {
    Uint8 red, green, blue, a;
    Uint32 px = static_cast<Uint32*>(rgba->pixels)[y * (rgba->pitch / 4) + x];
    SDL_GetRGBA(px, rgba->format, &red, &green, &blue, &a);
    return a;
  };
  EXPECT_EQ(alphaAt(frames[0]["x"], frames[0]["y"]), 0);
  EXPECT_GT(alphaAt(frames[1]["x"].get<int>() + 1, frames[1]["y"].get<int>() + 1), 128);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(sheet);
  IMG_Quit();

  std::ifstream scores(out("scores.json"));
  std::stringstream text;
  text << scores.rdbuf();
  EXPECT_EQ(text.str(), "[{\"highScore\":0}]\n");
  EXPECT_GT(fs::file_size(out("sounds/sfx/tap.mp3")), 100u);
}

TEST_F(Generate, RemakesOnlyWhatChanged) {
  writeManifest(kManifest);
  ASSERT_TRUE(resgen::generate(options_).ok());

  Report again = resgen::generate(options_);
  EXPECT_EQ(again.made, 0);
  EXPECT_EQ(again.upToDate, 5);

  std::string edited = kManifest;
  edited.replace(edited.find("40x30"), 5, "41x30");
  // The + 1 takes the newline too, so no empty line is left behind. The picture's new size
  // accounts for the one remake, the dropped sound for the one removal.
  edited.erase(edited.find("sound"), edited.find('\n', edited.find("sound")) - edited.find("sound") + 1);
  writeManifest(edited);
  Report changed = resgen::generate(options_);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed.made, 1);
  EXPECT_EQ(changed.removed, 1);
  EXPECT_FALSE(fs::exists(out("sounds/sfx/tap.mp3")));

  fs::remove(out("assets/photo.jpg"));  // a file deleted by hand comes back
  EXPECT_EQ(resgen::generate(options_).made, 1);
  EXPECT_TRUE(fs::exists(out("assets/photo.jpg")));

  std::ofstream(root_ / "data" / "scores.json") << "[{\"highScore\":5}]\n";  // the copied file changed
  EXPECT_EQ(resgen::generate(options_).made, 1);

  options_.fingerprint = "another build";
  // A new fingerprint outdates everything; four entries remain now that the sound is gone.
  EXPECT_EQ(resgen::generate(options_).made, 4);
}

TEST_F(Generate, FaultsNameTheManifestLine) {
  struct Case {
    const char* what;
    std::string manifest;
    std::string expected;
  };
  const Case cases[] = {
      {"malformed line", "picture a.png 4x4\n\npicture b.png 4\n", "a.txt:3: "},
      {"missing json source", "json x.json ../data/none.json\n", "a.txt:1: cannot read"},
      {"json that does not parse", "json x.json ../manifest/a.txt\n", "a.txt:1: "},
      {"sheet too large", "sheet big 4000x4000 9 b/\n1-9 full\n", "a.txt:1: sheet big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeManifest(c.manifest);
    Report r = resgen::generate(options_);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors.front().find(c.expected), std::string::npos) << r.errors.front();
    // The first case also holds a valid picture line, so zero shows that one bad line holds back
    // the good ones.
    EXPECT_EQ(r.made, 0);
  }
}

}  // namespace
