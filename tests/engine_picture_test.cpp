// Pictures in memory, screen capture, PNG writing, the photo library, the system layer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/png.h"
#include "engine/render.h"
#include "harness.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rgba& c) {
  return o << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

Rgba at(const Image& img, int x, int y) {
  const auto& p = img.rgba();
  std::size_t i = (std::size_t(y) * std::size_t(img.width()) + std::size_t(x)) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

Image solid(int w, int h, Rgba c) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = std::uint8_t(c.r);
    px[i + 1] = std::uint8_t(c.g);
    px[i + 2] = std::uint8_t(c.b);
    px[i + 3] = std::uint8_t(c.a);
  }
  return Image::pixels(w, h, std::move(px));
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

class PictureTest : public ::testing::Test {
 protected:
  test::TempDir docs;
  Engine e{test::headlessOptions(docs.path())};
  Display& d = e.display();

  Box box(float x, float y, float w, float h, Color c, Group parent = Group()) {
    Box b = d.rect(parent, w, h);
    b.setAnchor(0, 0);
    b.setPosition(x, y);
    b.setFill(c);
    return b;
  }
  int errors() { return int(test::traceOf(e, "error ").size()); }
};

}  // namespace

TEST_F(PictureTest, MemoryImageIsShownAtItsContentSizeAndCapturesBack) {
  Image img = solid(40, 20, kBlue);
  Picture p = d.picture(Group(), img);
  p.setAnchor(0, 0);
  p.setPosition(100, 100);
  EXPECT_EQ(p.width(), 40);
  EXPECT_EQ(p.height(), 20);
  EXPECT_TRUE(p.path().empty());
  EXPECT_TRUE(p.image() == img);

  Image shot = e.capture({90, 90, 60, 40});
  ASSERT_EQ(shot.width(), 60);
  ASSERT_EQ(shot.height(), 40);
  EXPECT_EQ(at(shot, 15, 15), kBlue);  // inside the picture
  EXPECT_EQ(at(shot, 5, 5), (Rgba{0, 0, 0, 255}));  // nothing drawn there: the screen's black
  EXPECT_EQ(test::traceOf(e, "capture"), std::vector<std::string>{"0 capture 90 90 60 40"});

  // A capture is itself a picture that can be shown (mirrored, as the certificate does).
  Picture again = d.picture(Group(), shot);
  EXPECT_EQ(again.width(), 60);
  again.setXScale(-1);
  EXPECT_EQ(e.probe(200, 300), std::vector<std::string>{});
  again.setPosition(200, 300);
  EXPECT_EQ(e.probe(200, 300), std::vector<std::string>{"pic:memory"});

  // An image of twice the density shows at half its pixel size.
  Image dense = Image::pixels(40, 20, std::vector<std::uint8_t>(40 * 20 * 4), 2);
  EXPECT_EQ(d.picture(Group(), dense).width(), 20);
  // A size that does not match the pixels makes no image.
  EXPECT_TRUE(Image::pixels(4, 4, std::vector<std::uint8_t>(10)).empty());
}

TEST_F(PictureTest, CaptureShowsTheTreeAsItStandsNow) {
  box(0, 0, 1024, 768, {1, 1, 1, 1});
  Box hidden = box(10, 10, 20, 20, {1, 0, 0, 1});
  Box removed = box(40, 10, 20, 20, {1, 0, 0, 1});
  Box kept = box(70, 10, 20, 20, {0, 0, 1, 1});
  // The handler hides and removes just before it captures; nothing has been drawn in between.
  hidden.setVisible(false);
  removed.remove();
  Image shot = e.capture({0, 0, 100, 40});
  EXPECT_EQ(at(shot, 20, 20), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(at(shot, 50, 20), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(at(shot, 80, 20), kBlue);
  (void)kept;
}

TEST_F(PictureTest, CaptureOutsideTheScreenIsTransparent) {
  box(-500, -500, 2048, 1768, {1, 0, 0, 1});  // reaches beyond the screen on every side
  struct Case {
    Rect area;
    int px, py;
    Rgba expect;
  };
  const Case cases[] = {
      {{-10, 0, 20, 10}, 5, 5, kClear},      // left of the screen
      {{-10, 0, 20, 10}, 15, 5, kRed},       // on it
      {{1020, 760, 20, 20}, 2, 2, kRed},     // bottom-right corner, inside
      {{1020, 760, 20, 20}, 10, 10, kClear}, // beyond it
      {{3000, 3000, 8, 8}, 4, 4, kClear},    // wholly off: a transparent picture of its size
  };
  for (const Case& c : cases) {
    Image shot = e.capture(c.area);
    ASSERT_EQ(shot.width(), int(c.area.width));
    EXPECT_EQ(at(shot, c.px, c.py), c.expect) << c.area.x << "," << c.area.y << " at " << c.px << "," << c.py;
  }
  EXPECT_EQ(errors(), 0);
}

TEST_F(PictureTest, CaptureOfNoAreaGivesAnEmptyPictureAndOneError) {
  for (Rect r : {Rect{10, 10, 0, 50}, Rect{10, 10, 50, -5}}) {
    int before = errors();
    Image shot = e.capture(r, true);
    EXPECT_TRUE(shot.empty());
    EXPECT_EQ(errors(), before + 1);
    Picture p = d.picture(Group(), shot);  // showing it draws nothing and does no harm
    EXPECT_EQ(p.width(), 0);
  }
  EXPECT_TRUE(test::traceOf(e, "photo-library").empty());
  EXPECT_FALSE(fs::exists(docs.path() + "/photo-library/photo-0001.png"));
}

TEST_F(PictureTest, SavePngWritesAtomicallyAndKeepsTheOldFileOnFailure) {
  box(0, 0, 1024, 768, {0, 0, 1, 1});
  Image shot = e.capture({0, 0, 1024, 768});
  ASSERT_TRUE(e.savePng(shot, "photo.png"));
  EXPECT_EQ(test::traceOf(e, "file write"), std::vector<std::string>{"0 file write photo.png"});
  SDL_Surface* back = IMG_Load((docs.path() + "/photo.png").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->w, 1024);
  EXPECT_EQ(back->h, 768);
  SDL_FreeSurface(back);
  auto before = fs::file_size(docs.path() + "/photo.png");

  // The temporary file cannot be made (a folder is in its way, which stops root too): the write
  // fails and the old file stays whole.
  std::string blocker = docs.path() + "/photo.png.tmp" + std::to_string(getpid());
  fs::create_directory(blocker);
  int errs = errors();
  EXPECT_FALSE(e.savePng(solid(3, 3, kRed), "photo.png"));
  EXPECT_EQ(errors(), errs);
  EXPECT_EQ(test::traceOf(e, "console cannot write photo.png").size(), 1u);
  EXPECT_EQ(fs::file_size(docs.path() + "/photo.png"), before);
  EXPECT_EQ(test::traceOf(e, "file write").size(), 1u);
  fs::remove(blocker);

  // Nothing to write: an empty picture.
  EXPECT_FALSE(e.savePng(Image(), "empty.png"));
  EXPECT_FALSE(fs::exists(docs.path() + "/empty.png"));
}

// A capture copied to the photo library and then saved is encoded once, so both files hold the same
// bytes; each new capture, and each other picture, is a file of its own pixels.
TEST_F(PictureTest, SavedAndLibraryCopiesOfEachCaptureAreItsOwnFile) {
  const std::string lib = docs.path() + "/photo-library/";
  Box b = box(0, 0, 100, 100, {1, 0, 0, 1});
  Image first = e.capture({0, 0, 50, 50}, true);
  ASSERT_TRUE(e.savePng(first, "photo.png"));
  EXPECT_EQ(test::readFile(docs.path() + "/photo.png"), test::readFile(lib + "photo-0001.png"));
  b.setFill({0, 0, 1, 1});
  Image second = e.capture({0, 0, 50, 50}, true);
  ASSERT_TRUE(e.savePng(second, "photo.png"));
  ASSERT_TRUE(e.savePng(first, "first.png"));
  const std::string saved = test::readFile(docs.path() + "/photo.png");
  EXPECT_EQ(saved, test::readFile(lib + "photo-0002.png"));
  EXPECT_NE(saved, test::readFile(lib + "photo-0001.png"));
  EXPECT_EQ(test::readFile(docs.path() + "/first.png"), test::readFile(lib + "photo-0001.png"));
  const struct {
    std::string file;
    Rgba colour;
  } files[] = {{"photo.png", kBlue}, {"first.png", kRed}};
  for (const auto& f : files) {
    SDL_Surface* back = IMG_Load((docs.path() + "/" + f.file).c_str());
    ASSERT_NE(back, nullptr) << f.file;
    EXPECT_EQ(at(imageOfSurface(back), 25, 25), f.colour) << f.file;
    SDL_FreeSurface(back);
  }
  // A picture that has no pixels after one that had: nothing is written.
  EXPECT_FALSE(e.savePng(Image(), "photo.png"));
  EXPECT_EQ(test::readFile(docs.path() + "/photo.png"), saved);
}

TEST_F(PictureTest, SavePngOfAPackagedPicture) {
  ASSERT_TRUE(e.savePng(Image::file("assets/homebtn.png"), "copy.png"));
  Size s = e.images().size("assets/homebtn.png");
  SDL_Surface* back = IMG_Load((docs.path() + "/copy.png").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->w, s.width);
  SDL_FreeSurface(back);
}

TEST_F(PictureTest, PhotoLibraryAddsNumberedFilesAndNeverOverwrites) {
  std::string lib = docs.path() + "/photo-library";
  fs::create_directories(lib);
  std::ofstream(lib + "/photo-0002.png") << "earlier";
  box(0, 0, 100, 100, {0, 0, 1, 1});
  e.capture({0, 0, 50, 50}, true);
  e.capture({0, 0, 50, 50}, true);
  e.capture({0, 0, 50, 50}, true);
  EXPECT_EQ(test::traceOf(e, "photo-library"),
            (std::vector<std::string>{"0 photo-library add photo-0003.png", "0 photo-library add photo-0004.png",
                                      "0 photo-library add photo-0005.png"}));
  EXPECT_EQ(test::traceOf(e, "capture").back(), "0 capture 0 0 50 50 library");
  std::ifstream in(lib + "/photo-0002.png");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "earlier");
  SDL_Surface* s = IMG_Load((lib + "/photo-0003.png").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 50);
  SDL_FreeSurface(s);

  // A library that cannot be written: one console line, the capture still comes back.
  fs::remove_all(lib);
  std::ofstream(lib) << "a file where the folder should be";
  int errs = errors();
  Image shot = e.capture({0, 0, 10, 10}, true);
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(errors(), errs);
  EXPECT_EQ(test::traceOf(e, "console cannot add the picture to the photo library").size(), 1u);
}

// An add killed half-way leaves its temporary file in the library's folder (which may lie outside
// the documents folder); the next add removes it, but not one of a writer that still runs.
TEST_F(PictureTest, PhotoLibraryRemovesWhatKilledAddsLeft) {
  std::string lib = docs.path() + "/photo-library";
  fs::create_directories(lib);
  const std::string dead = lib + "/.adding.tmp99999999";
  const std::string running = lib + "/.adding.tmp" + std::to_string(getppid());
  std::ofstream(dead) << "half a picture";
  std::ofstream(running) << "half a picture";
  box(0, 0, 100, 100, {0, 0, 1, 1});
  e.capture({0, 0, 50, 50}, true);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(lib + "/photo-0001.png"));
}

// At launch the library's folder loses the temporaries of adds killed in earlier runs, before any
// add of this run, and nothing else: not a temporary of a writer that still runs (this run's own or
// another's), not a photo, not any other file of the folder. A folder that is missing stays so; one
// that cannot be read (a file in its place) leaves nothing to do.
TEST(PhotoFolder, LaunchClearingRemovesOnlyTheTemporariesOfKilledAdds) {
  const std::string own = std::to_string(getpid());
  const std::string parent = std::to_string(getppid());
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {".adding.tmp99999999", false},       // no such process can run
      {".adding.tmp4194305", false},        // beyond the largest process id
      {".adding.tmp" + parent, true},       // another process that still runs
      {".adding.tmp" + own, true},          // this run's own add
      {"photo-0001.png", true},
      {"photo-0002.png.tmp99999999", true},  // not a name the library writes
      {"holiday.jpg", true},
      {".adding.tmp99999999.bak", true},
      {".adding.tmpx12", true},
      {".adding.tmp.tmp99999999", true},
      {".adding.tmp", true},
  };
  {
    test::TempDir dir;
    const std::string folder = dir.path() + "/library";
    for (const auto& c : cases) test::writeFile(folder + "/" + c.name, "half a picture");
    fs::create_directories(folder + "/.adding.tmp99999998");
    auto lib = makeFolderPhotoLibrary(folder);
    EXPECT_EQ(lib->removeStaleTemporaries(), 2);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder + "/" + c.name), c.stays) << c.name;
    EXPECT_TRUE(fs::is_directory(folder + "/.adding.tmp99999998"));
    // The first add's numbering is the look-through's, as before.
    std::string name, why;
    ASSERT_TRUE(lib->add({1, 2, 3}, name, why)) << why;
    EXPECT_EQ(name, "photo-0002.png");
  }
  struct Folder {
    const char* what;
    bool fileInItsPlace;
  };
  for (const Folder f : {Folder{"a missing folder", false}, Folder{"a file in its place", true}}) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/library";
    if (f.fileInItsPlace) test::writeFile(folder, "not a folder");
    EXPECT_EQ(makeFolderPhotoLibrary(folder)->removeStaleTemporaries(), 0) << f.what;
    EXPECT_EQ(fs::is_directory(folder), false) << f.what;
    EXPECT_EQ(fs::exists(folder), f.fileInItsPlace) << f.what;
  }
}

// Each add takes the number after the highest one in the folder, whatever else lies there, and
// goes on from there without a limit; a name taken meanwhile is passed over, never replaced.
TEST(PhotoNumbers, AnAddTakesTheNumberAfterTheHighest) {
  const std::vector<std::uint8_t> png = {1, 2, 3};
  struct Case {
    const char* what;
    std::vector<std::string> present;  // files there before the first add ("earlier" in each)
    std::vector<std::string> added;    // the names of three adds in a row
  };
  const Case cases[] = {
      {"an empty folder", {}, {"photo-0001.png", "photo-0002.png", "photo-0003.png"}},
      {"gaps", {"photo-0001.png", "photo-0005.png"}, {"photo-0006.png", "photo-0007.png", "photo-0008.png"}},
      {"beyond four digits", {"photo-99999.png", "photo-100000.png"},
       {"photo-100001.png", "photo-100002.png", "photo-100003.png"}},
      {"other names",
       {"photo-0003.png", "photo-abc.png", "photo-.png", "photo-12.jpg", "photo-+9.png", "photo- 9.png",
        "Photo-0009.png", "holiday.png", "photo-0007.png.tmp99999999", "photo-0008.png.bak"},
       {"photo-0004.png", "photo-0005.png", "photo-0006.png"}},
      {"numbers no add could reach",
       {"photo-0002.png", "photo-99999999999999999999999.png", "photo-18446744073709551615.png",
        "photo-9223372036854775808.png"},
       {"photo-0003.png", "photo-0004.png", "photo-0005.png"}},
      {"the largest number taken as one", {"photo-9223372036854775806.png"},
       {"photo-9223372036854775807.png", "photo-9223372036854775808.png", "photo-9223372036854775809.png"}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/library";
    for (const auto& name : c.present) test::writeFile(folder + "/" + name, "earlier");
    auto lib = makeFolderPhotoLibrary(folder);
    std::vector<std::string> added;
    for (int i = 0; i < 3; ++i) {
      std::string name, why;
      EXPECT_TRUE(lib->add(png, name, why)) << c.what << ": " << why;
      added.push_back(name);
    }
    EXPECT_EQ(added, c.added) << c.what;
    for (const auto& name : c.present)
      if (name.find(".tmp") == std::string::npos) {
        EXPECT_EQ(test::readFile(folder + "/" + name), "earlier") << c.what << ": " << name;
      }
    for (const auto& name : added) EXPECT_EQ(test::readFile(folder + "/" + name), "\x01\x02\x03") << name;
  }

  // Another program adding to the same folder meanwhile: its file stays, the next number is taken.
  test::TempDir dir;
  auto lib = makeFolderPhotoLibrary(dir.path());
  std::string name, why;
  ASSERT_TRUE(lib->add(png, name, why)) << why;
  EXPECT_EQ(name, "photo-0001.png");
  test::writeFile(dir.path() + "/photo-0002.png", "theirs");
  test::writeFile(dir.path() + "/photo-0003.png", "theirs");
  ASSERT_TRUE(lib->add(png, name, why)) << why;
  EXPECT_EQ(name, "photo-0004.png");
  EXPECT_EQ(test::readFile(dir.path() + "/photo-0002.png"), "theirs");
  EXPECT_EQ(test::readFile(dir.path() + "/photo-0003.png"), "theirs");
}

TEST(PhotoFolder, DesktopFolderFollowsTheUserDirsFile) {
  test::TempDir home;
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  std::string keepConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(desktopPhotoFolder(), home.path() + "/Pictures/picturebook");
  fs::create_directories(home.path() + "/.config");
  std::ofstream(home.path() + "/.config/user-dirs.dirs") << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(desktopPhotoFolder(), home.path() + "/Bilder/picturebook");
  std::ofstream(home.path() + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"relative/odd\"\n";
  EXPECT_EQ(desktopPhotoFolder(), home.path() + "/Pictures/picturebook");
  setenv("HOME", oldHome.c_str(), 1);
  if (oldConfig) setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
}

TEST(Png, EncodesWhatDecodesBack) {
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
  auto png = encodePng(3, 2, px);
  ASSERT_FALSE(png.empty());
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
  SDL_Surface* s = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  ASSERT_NE(s, nullptr);
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  ASSERT_NE(c, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(static_cast<const std::uint8_t*>(c->pixels)[y * c->pitch + x], px[std::size_t(y * 12 + x)]);
  SDL_FreeSurface(c);
  EXPECT_TRUE(encodePng(2, 2, px).empty());
}

TEST_F(PictureTest, SystemLayerLiesAboveTheStageTakesTapsFirstAndIsNotCaptured) {
  Group sys = d.systemLayer();
  Box alert = box(100, 100, 50, 50, {0, 0, 1, 1}, sys);
  Box later = box(100, 100, 50, 50, {1, 0, 0, 1});  // put on the stage after the alert
  int alertTaps = 0, laterTaps = 0;
  alert.onTap([&](Node, const TapEvent&) { return ++alertTaps, true; });
  later.onTap([&](Node, const TapEvent&) { return ++laterTaps, true; });
  e.tap(120, 120);
  EXPECT_EQ(alertTaps, 1);
  EXPECT_EQ(laterTaps, 0);
  EXPECT_EQ(alert.parent(), sys);
  EXPECT_EQ(e.probe(120, 120), (std::vector<std::string>{"rect", "rect"}));
  EXPECT_EQ(at(e.capture({100, 100, 10, 10}), 5, 5), kRed);
}

TEST_F(PictureTest, TexturesOfPicturesInMemoryGoOnceAFrameNoLongerDrawsThem) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(target, nullptr);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(r, nullptr);
  {
    Painter painter(r, e.images(), e.fonts());
    // A live picture: a new 100 x 100 image every frame, as a camera view shows.
    Picture live = d.picture(Group(), solid(100, 100, kRed));
    for (int frame = 0; frame < 20; ++frame) {
      live.setImage(solid(100, 100, frame % 2 ? kRed : kBlue));
      painter.draw(d, e.stage());
    }
    EXPECT_LE(painter.textureBytes(), 2u * 100 * 100 * 4);
    live.remove();
    painter.draw(d, e.stage());
    painter.draw(d, e.stage());
    EXPECT_EQ(painter.textureBytes(), 0u);
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}

TEST_F(PictureTest, PopUpsLieInTheSystemLayerAboveLaterStageObjectsAndOutOfCaptures) {
  e.links().openWebPopup({70, 70, 300, 200}, "https://example.org/video");
  // A full-screen black rectangle put on the stage after the pop-up, as a video page does.
  Box cover = box(0, 0, 1024, 768, {0, 0, 0, 1});
  int taps = 0;
  cover.onTap([&](Node, const TapEvent&) { return ++taps, true; });
  EXPECT_EQ(e.probe(200, 100).front(), "web");
  e.tap(200, 100);  // the pop-up takes the tap inside its rectangle
  EXPECT_EQ(taps, 0);
  e.dialogs().alert("Oops!", "No camera", {"OK"});
  EXPECT_GT(e.probe(900, 700).size(), 1u);  // the alert's shade lies above the cover
  e.tap(900, 700);
  EXPECT_EQ(taps, 0);
  // Neither pop-up is in a capture: only the black rectangle is.
  Image shot = e.capture({0, 0, 1024, 768});
  for (auto [x, y] : {std::pair{200, 100}, std::pair{512, 384}}) EXPECT_EQ(at(shot, x, y), (Rgba{0, 0, 0, 255}));
}

TEST_F(PictureTest, AHugeCaptureComesBackWithinThePictureLimits) {
  box(0, 0, 1024, 768, {1, 0, 0, 1});
  Image shot = e.capture({-20000, -20000, 60000, 40000});
  ASSERT_FALSE(shot.empty());
  EXPECT_LE(shot.width(), kMaxPictureSide);
  EXPECT_LE((long long)shot.width() * shot.height(), kMaxPicturePixels);
  EXPECT_NEAR(shot.contentWidth(), 60000, 60000 * 0.01);
  EXPECT_NEAR(shot.contentHeight(), 40000, 40000 * 0.01);
  // The screen lies in its middle, still drawn.
  int x = int((20000 + 512) * shot.density()), y = int((20000 + 384) * shot.density());
  EXPECT_EQ(at(shot, x, y), kRed);
}
