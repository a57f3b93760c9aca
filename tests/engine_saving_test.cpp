// Saving pictures and documents files in a window, where they are encoded and written on the
// saving thread: the same files and the same lines, in the same order, as a headless run,
// failures included, a read of a file on its way seeing what was written, and every save on its
// way finished before the window goes.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A home folder of the test's own for the desktop photo library of a windowed engine.
class OwnHome {
 public:
  OwnHome() {
    keep("HOME", home_);
    keep("XDG_CONFIG_HOME", config_);
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.path() + "/.config").c_str(), 1);
  }
  ~OwnHome() {
    restore("HOME", home_);
    restore("XDG_CONFIG_HOME", config_);
  }
  std::string pictures() const { return dir_.path() + "/Pictures"; }

 private:
  static void keep(const char* name, std::optional<std::string>& to) {
    if (const char* v = std::getenv(name)) to = v;
  }
  static void restore(const char* name, const std::optional<std::string>& from) {
    if (from) setenv(name, from->c_str(), 1);
    else unsetenv(name);
  }
  test::TempDir dir_;
  std::optional<std::string> home_, config_;
};

EngineOptions options(const std::string& docs, bool headless) {
  return headless ? test::headlessOptions(docs) : test::windowedOptions(docs);
}

// What a save tells: its line in the trace, without the time.
bool saveLine(const std::string& text) {
  for (const char* p : {"photo-library ", "file write ", "console cannot ", "error cannot ", "console read "})
    if (text.rfind(p, 0) == 0) return true;
  return false;
}

// A whole-screen box to capture.
Box fill(Engine& e, Color c) {
  Box b = e.display().rect(Group(), 1024, 768);
  b.setAnchor(0, 0);
  b.setPosition(0, 0);
  b.setFill(c);
  return b;
}

// What a run of saves left: every file in the documents folder and the photo library, and the
// saves' lines.
struct Outcome {
  std::map<std::string, std::string> files;
  std::vector<std::string> lines;
};

// The files in a folder and those below, by their names in it after `as`; none under `skip`.
std::map<std::string, std::string> filesIn(const std::string& dir, const std::string& as, const std::string& skip = "") {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (it->is_regular_file() && (skip.empty() || name.rfind(skip, 0) != 0)) out[as + name] = test::readFile(it->path());
  }
  return out;
}

}  // namespace

// The Do section's taps and what can go wrong with them, one step after another; a step that
// waits for the saves on their way does nothing headless. A failed write or add gives its line in
// a window as it does headless, after the lines of the saves asked before it.
TEST(WindowSaving, SameFilesAndLinesInTheSameOrderAsHeadless) {
  const std::string blocked = "blocked.png", blockedData = "blocked.json";
  using Step = std::function<void(Engine&)>;
  const std::vector<Step> steps = {
      [](Engine& e) { e.savePng(e.capture({0, 0, 1024, 768}, true), "photo.png"); },
      [](Engine& e) {
        Image first = e.capture({0, 0, 50, 50}, true);
        fill(e, {0, 0, 1, 1});
        e.savePng(e.capture({0, 0, 50, 50}, true), "photo.png");
        e.savePng(first, "first.png");  // encoded again: not the last picture encoded
      },
      [](Engine& e) { e.savePng(Image(), "empty.png"); },
      [](Engine& e) { e.addToPhotoLibrary(Image()); },
      [](Engine& e) { e.savePng(Image::file("assets/homebtn.png"), "copy.png"); },
      [&](Engine& e) { e.savePng(e.capture({0, 0, 20, 20}), blocked); },
      [](Engine& e) { e.savePng(e.capture({0, 0, 30, 30}), "after.png"); },
      // A documents file written as it stands, among the pictures, and read at once: the read
      // sees the last write.
      [](Engine& e) {
        e.writeDocument("scores.json", "[1]", [&e] { e.console("cannot write scores.json"); });
        e.savePng(e.capture({0, 0, 40, 40}), "between.png");
        e.writeDocument("scores.json", "[2]", [&e] { e.console("cannot write scores.json"); });
        e.console("read scores.json: " + e.files().read("scores.json", Dir::Documents).value_or("none"));
      },
      [&](Engine& e) {
        e.writeDocument("../out.json", "[4]", [&e] { e.console("cannot write ../out.json"); });
        e.writeDocument(blockedData, "[3]", [&e, blockedData] { e.console("cannot write " + blockedData); });
        e.console("read " + blockedData + ": " + e.files().read(blockedData, Dir::Documents).value_or("none"));
      },
      // The library's folder put aside and a file made in its place: the add fails.
      [](Engine& e) {
        e.finishSaving();
        fs::rename(e.photoLibrary().folder(), e.photoLibrary().folder() + ".kept");
        test::writeFile(e.photoLibrary().folder(), "not a folder");
        e.capture({0, 0, 10, 10}, true);
      },
  };
  OwnHome home;
  Outcome seen[2];
  for (bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "in a window");
    test::TempDir docs;
    Engine e(options(docs.path(), headless));
    ASSERT_TRUE(headless || e.openWindow());
    fill(e, {1, 0, 0, 1});
    // The writes' temporary files cannot be made: a folder is in their way.
    std::vector<std::string> blockers;
    for (const std::string& name : {blocked, blockedData}) {
      blockers.push_back(docs.path() + "/" + name + ".tmp" + std::to_string(::getpid()));
      fs::create_directory(blockers.back());
    }
    for (const Step& step : steps) step(e);
    e.finishSaving();
    for (const std::string& blocker : blockers) fs::remove(blocker);
    Outcome& out = seen[headless ? 0 : 1];
    // The libraries' folders differ: headless in the documents folder, else in the home folder.
    const std::string library = e.photoLibrary().folder();
    for (const TraceLine& l : e.trace().lines()) {
      if (!saveLine(l.text)) continue;
      std::string text = l.text;
      if (std::size_t at = text.find(library); at != std::string::npos) text.replace(at, library.size(), "LIBRARY");
      out.lines.push_back(text);
    }
    out.files = filesIn(docs.path(), "", "photo-library");
    for (auto& [name, bytes] : filesIn(library + ".kept", "photo-library/")) out.files[name] = bytes;
    e.closeWindow();
  }
  EXPECT_EQ(seen[1].lines, seen[0].lines);
  EXPECT_TRUE(seen[1].files == seen[0].files);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : seen[1].files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"after.png", "between.png", "copy.png", "first.png",
                                             "photo-library/photo-0001.png", "photo-library/photo-0002.png",
                                             "photo-library/photo-0003.png", "photo.png", "scores.json"}));
  EXPECT_EQ(seen[1].files["scores.json"], "[2]");
  EXPECT_EQ(seen[0].lines,
            (std::vector<std::string>{
                "photo-library add photo-0001.png", "file write photo.png", "photo-library add photo-0002.png",
                "photo-library add photo-0003.png", "file write photo.png", "file write first.png",
                "error cannot write empty.png: the picture has no pixels",
                "error cannot add the picture to the photo library: the picture has no pixels", "file write copy.png",
                "console cannot write blocked.png in the documents directory; nothing was written",
                "file write after.png", "file write scores.json", "file write between.png", "file write scores.json",
                "console read scores.json: [2]", "console cannot write ../out.json", "console cannot write blocked.json",
                "console read blocked.json: none",
                "console cannot add the picture to the photo library: cannot make the folder LIBRARY: Not a directory"}));
}

// However the window goes, a save on its way is finished first: the file is whole, and its line is
// told while the trace is still there.
TEST(WindowSaving, SavesOnTheirWayFinishBeforeTheWindowGoes) {
  const struct {
    const char* how;
    std::function<void(std::unique_ptr<Engine>&)> end;
  } endings[] = {
      {"the window closed", [](std::unique_ptr<Engine>& e) { e->closeWindow(); }},
      {"the engine destroyed", [](std::unique_ptr<Engine>& e) { e.reset(); }},
      {"a quit",
       [](std::unique_ptr<Engine>& e) {
         SDL_Event quit{};
         quit.type = SDL_QUIT;
         SDL_PushEvent(&quit);
         EXPECT_EQ(e->runWindow(), 0);
       }},
  };
  OwnHome home;
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    test::TempDir docs;
    auto e = std::make_unique<Engine>(test::windowedOptions(docs.path()));
    ASSERT_TRUE(e->openWindow());
    std::vector<std::string> lines;
    e->trace().setListener([&](const TraceLine& l) {
      if (saveLine(l.text)) lines.push_back(l.text);
    });
    fill(*e, {0, 1, 0, 1});
    ASSERT_TRUE(e->savePng(e->capture({0, 0, 1024, 768}, true), "photo.png"));
    ending.end(e);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "photo-library add photo-0001.png");
    EXPECT_EQ(lines[1], "file write photo.png");
    SDL_Surface* back = IMG_Load((docs.path() + "/photo.png").c_str());
    ASSERT_NE(back, nullptr) << IMG_GetError();
    EXPECT_EQ(back->w, 1024);
    EXPECT_EQ(back->h, 768);
    SDL_FreeSurface(back);
    EXPECT_EQ(filesIn(docs.path(), "").size(), 1u) << "no temporary file left";
    e.reset();
    fs::remove_all(home.pictures());
  }
}

// A look at one documents file does not wait for the write of another on its way: the write of
// "slow.json" is held up (its temporary file is a pipe that nobody reads yet) while the other file
// is looked at, read and written. The write then fails, and says so, when the pipe is read.
TEST(WindowSaving, ALookAtOneFileDoesNotWaitForAnothersWrite) {
  OwnHome home;
  test::TempDir docs;
  Engine e(test::windowedOptions(docs.path()));
  ASSERT_TRUE(e.openWindow());
  const std::string pipe = docs.path() + "/slow.json.tmp" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The pipe is read once the looks are done, or after 2 s if one of them waits for it.
  std::atomic<bool> looked{false}, saved{false};
  std::thread reader([&] {
    for (int i = 0; i < 200 && !looked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    while (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fd >= 0) ::close(fd);
  });
  bool failed = false;
  e.writeDocument("slow.json", "[1]", [&] { failed = true; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.files().canOpen("other.json", Dir::Documents));
  e.writeDocument("other.json", "[2]", {});
  EXPECT_EQ(e.files().read("scores.json", Dir::Documents), std::nullopt);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(waited, 1.0) << "a look at another file waited for the held-up write";
  looked = true;
  // Read once the held-up write has gone on, as the one after it has.
  EXPECT_EQ(e.files().read("other.json", Dir::Documents), std::optional<std::string>("[2]"));
  e.finishSaving();
  saved = true;
  reader.join();
  EXPECT_TRUE(failed) << "a pipe is no file to flush";
  EXPECT_FALSE(fs::exists(pipe));
  e.closeWindow();
}

// A look at a documents file tells the line of its write first, also when the saving thread has
// done the write before the look comes: a write done but not yet taken still counts.
TEST(SavingThread, AWriteDoneButNotYetTakenIsStillToTellBeforeALook) {
  test::TempDir docs;
  Files files(test::resourcesDir(), docs.path());
  auto photos = makeFolderPhotoLibrary(docs.path() + "/photo-library");
  SavingThread thread(*photos, files);
  Save s;
  s.bytes = "[1]";
  s.name = "scores.json";
  thread.add(std::move(s));
  EXPECT_TRUE(thread.finish("scores.json")) << "on its way";
  EXPECT_TRUE(thread.finish("scores.json")) << "done, its line not told yet";
  EXPECT_FALSE(thread.finish("other.json"));
  std::vector<Save> done = thread.done(false);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].ok);
  EXPECT_FALSE(thread.finish("scores.json")) << "told already";
}
