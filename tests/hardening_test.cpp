// Hostile input: deeply nested JSON, pictures that declare huge sizes, huge texts, bad numbers,
// signals, stale temporary files and shutdown.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/data.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/fonts.h"
#include "engine/runner.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> errorsOf(eng::Engine& e) {
  std::vector<std::string> out;
  for (const auto& l : e.trace().lines())
    if (l.text.rfind("error ", 0) == 0) out.push_back(l.text.substr(6));
  return out;
}

// An engine over a resources folder and a documents folder of the test's own.
class Hostile : public ::testing::Test {
 protected:
  test::TempDir res;
  test::TempDir docs;
  std::unique_ptr<eng::Engine> e;

  void SetUp() override {
    auto o = test::headlessOptions(docs.path());
    o.resources = res.path();
    e = std::make_unique<eng::Engine>(o);
  }
  void resource(const std::string& name, const std::string& bytes) { test::writeFile(res.path() + "/" + name, bytes); }
  void document(const std::string& name, const std::string& bytes) { test::writeFile(docs.path() + "/" + name, bytes); }
};

std::string nested(int depth, const std::string& inner = "") {
  return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

}  // namespace

// A file nested deeper than the limit reads as text that does not decode, without recursion;
// values within the limit round-trip; a value nested too deeply is not encoded.
TEST_F(Hostile, DeeplyNestedJsonDoesNotDecode) {
  const int limit = eng::kJsonDepthLimit;
  struct Case {
    std::string text;
    bool decodes;
  };
  const Case cases[] = {
      {nested(limit), true},
      {nested(limit + 1), false},
      {nested(100000), false},
      {std::string(100000, '['), false},  // unclosed as well
      {"[{\"a\":" + nested(limit - 2, "1") + "}]", true},
      {"[{\"a\":" + nested(limit - 1, "1") + "}]", false},
      {"[\"" + std::string(100000, '[') + "\"]", true},      // brackets in a string are text
      {"[\"\\\"" + std::string(1000, '{') + "\"]", true},    // after an escaped quote too
      {"[{\"highScore\":3},{\"highScore\":0}]", true},
  };
  for (const auto& c : cases) {
    auto decoded = eng::decodeJson(c.text);
    EXPECT_EQ(decoded.has_value(), c.decodes) << c.text.substr(0, 60);
    document("f.json", c.text);
    eng::Json fetched = app::fetchData("f.json", eng::Dir::Documents);
    EXPECT_EQ(fetched, c.decodes ? *decoded : eng::Json::array()) << c.text.substr(0, 60);
  }
  // Encoding: a value built deeper than the limit is refused, and saveData says so and writes nothing.
  eng::Json deep = eng::Json::array();
  for (int i = 0; i < 100000; ++i) deep = eng::Json::array({std::move(deep)});
  EXPECT_EQ(eng::jsonDepth(deep), 100001);
  EXPECT_FALSE(eng::encodeJson(deep).has_value());
  e->trace().clear();
  app::saveData(deep, "deep.json");
  EXPECT_FALSE(fs::exists(docs.path() + "/deep.json"));
  EXPECT_EQ(test::traceOf(*e, "console"),
            std::vector<std::string>{"0 console saveData: could not encode deep.json: it is nested too deeply; "
                                     "nothing was written"});
}

// The first-start copy of a packaged file nested 100,000 deep writes an empty list, so the next
// launch does not meet it again.
TEST_F(Hostile, FirstStartCopyOfANestedFileWritesAnEmptyList) {
  resource("articlesinfo.json", nested(100000));
  resource("mGame.json", "[{\"highScore\":0}]");
  app::firstRunCopy();
  EXPECT_EQ(test::readFile(docs.path() + "/articlesinfo.json"), "[]");
  EXPECT_EQ(test::readFile(docs.path() + "/mGame.json"), "[{\"highScore\":0}]");
  EXPECT_EQ(test::readFile(docs.path() + "/findMeGame.json"), "[]");
  EXPECT_TRUE(errorsOf(*e).empty());
}

namespace {

std::string be32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG of signature and header chunk alone, declaring w x h.
std::string pngDeclaring(std::uint32_t w, std::uint32_t h) {
  std::string s = "\x89PNG\r\n\x1a\n";
  s += be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
  s += be32(0) + "IDAT" + be32(0) + be32(0) + "IEND" + be32(0xAE426082);
  return s;
}

// A JPEG of markers alone declaring w x h; `stray` puts bytes between two markers.
std::string jpegDeclaring(int w, int h, bool stray = false) {
  std::string s("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  if (stray) s += std::string("\x00\x17\x2a", 3);
  s += std::string("\xFF\xC0\x00\x11\x08", 5) + char(h >> 8) + char(h & 0xFF) + char(w >> 8) + char(w & 0xFF);
  s += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
  return s;
}

}  // namespace

// A picture's memory follows its file: one that declares more than the limits is refused before
// decoding, with one error naming it, however often it is asked for or drawn.
TEST_F(Hostile, PicturesDeclaringHugeSizesAreRefusedBeforeDecoding) {
  fs::copy_file(test::resourcesDir() + "/sprites/homeanim.png", res.path() + "/real.png");
  const std::string tooMany = "more than a picture may have";
  struct Case {
    const char* name;
    std::string bytes;  // "" keeps the file already there
    std::string error;  // after "cannot load picture NAME: "; "" for none
  };
  const Case cases[] = {
      {"real.png", "", ""},
      {"png20000.png", pngDeclaring(20000, 20000), "it declares 20000 x 20000 pixels, " + tooMany},
      {"png60000.png", pngDeclaring(60000, 60000), "it declares 60000 x 60000 pixels, " + tooMany},
      {"png8192.png", pngDeclaring(8192, 8192), "it declares 8192 x 8192 pixels, " + tooMany},
      {"pngwide.png", pngDeclaring(9000, 1), "it declares 9000 x 1 pixels, " + tooMany},
      {"pngsigned.png", pngDeclaring(0x80000000u, 4), "not a readable PNG or JPEG file"},
      {"jpeg65500.jpg", jpegDeclaring(65500, 65500), "it declares 65500 x 65500 pixels, " + tooMany},
      {"jpegstray.jpg", jpegDeclaring(65500, 65500, true), "it declares 65500 x 65500 pixels, " + tooMany},
      {"gif.gif", "GIF89a\xff\xff\xff\xff", "not a readable PNG or JPEG file"},
      {"small.png", pngDeclaring(16, 16), ""},  // declared small but no pixels: the decoder says why
  };
  for (const auto& c : cases) {
    if (!c.bytes.empty()) resource(c.name, c.bytes);
    e->trace().clear();
    eng::Size got = e->images().size(c.name);
    SDL_Surface* pixels = e->images().take(c.name);
    eng::Picture p = e->display().picture(eng::Group(), c.name);
    e->screenshot(docs.path() + "/shot.png");
    if (SDL_Surface* again = e->images().take(c.name)) SDL_FreeSurface(again);
    std::vector<std::string> errors = errorsOf(*e);
    // The same check guards every picture file read from outside the resources.
    eng::Size declared;
    std::string why;
    EXPECT_EQ(eng::Images::decodable(res.path() + "/" + c.name, declared, why), c.error.empty()) << c.name;
    EXPECT_EQ(why, c.error) << c.name;
    if (c.error.empty() && std::string(c.name) == "real.png") {
      EXPECT_GT(got.width, 0) << c.name;
      EXPECT_NE(pixels, nullptr);
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else if (!c.error.empty()) {
      EXPECT_EQ(got.width, 0) << c.name;
      EXPECT_EQ(pixels, nullptr) << c.name;
      EXPECT_EQ(errors, std::vector<std::string>{"cannot load picture " + std::string(c.name) + ": " + c.error});
    } else {
      EXPECT_EQ(pixels, nullptr) << c.name;
      ASSERT_EQ(errors.size(), 1u) << c.name;
      EXPECT_EQ(errors[0].rfind("cannot load picture small.png: ", 0), 0u) << errors[0];
    }
    if (pixels) SDL_FreeSurface(pixels);
    p.remove();
  }
}

namespace {

// About `bytes` of words and spaces.
std::string words(std::size_t bytes) {
  static const char* const kWords[] = {"Children ", "learn ", "the ", "names ", "of ", "every ", "part, ",
                                       "and ", "that ", "nobody ", "may ", "touch ", "them. "};
  std::string out;
  out.reserve(bytes + 16);
  for (std::size_t i = 0; out.size() < bytes; ++i) out += kWords[i * 5 % 13];
  return out;
}

}  // namespace

// A wrapped text of each hostile kind is laid out in lines without a crash: at most kMaxLines of
// them, in order over the text and each within the wrap width, as high as its lines; a text cut
// short says so in one console line; the headless drawing of it works.
TEST_F(Hostile, HugeTextsAreLaidOutInBoundedLinesAndACutTextSaysSo) {
  const std::size_t most = eng::Fonts::kMaxLines;
  const std::string longWord(100000, 'x');
  struct Case {
    const char* name;
    std::string text;
    float size;
    std::size_t lines;  // 0: more than one, fewer than the most
    bool cut;
  };
  const Case cases[] = {
      {"normal", words(400), 23, 0, false},
      {"200 KB of words", words(200 * 1024), 23, 0, false},
      {"10 MB of words", words(10 * 1024 * 1024), 23, most, true},
      {"100,000 newlines", std::string(100000, '\n'), 23, most, true},
      {"a 420 KB heading of newlines", std::string(420 * 1024, '\n'), 27.6f, most, true},
      {"9,999 newlines", std::string(most - 1, '\n'), 23, most - 1, false},
      {"one very long word", longWord, 23, 0, false},
      {"empty", "", 23, 0, false},
  };
  const float wrap = 691.2f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e->trace().clear();
    eng::TextStyle style;
    style.font = "Tahoma Normal";
    style.size = c.size;
    style.wrapWidth = wrap;
    eng::Text t = e->display().text(eng::Group(), c.text, style);
    t.setAnchor(0, 0);
    const eng::TextLayout& layout = t.impl()->layout;
    const std::vector<eng::TextLine>& lines = layout.lines;
    EXPECT_EQ(t.text().size(), c.text.size());
    if (c.text.empty()) {
      EXPECT_TRUE(lines.empty());
    } else if (c.lines == 0) {
      EXPECT_GT(lines.size(), 1u);
      EXPECT_LT(lines.size(), most);
    } else {
      EXPECT_EQ(lines.size(), c.lines);
    }
    // Each line starts where the one before ended, or past the line break that ended it.
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const eng::TextLine& l = lines[i];
      ASSERT_TRUE(l.begin == end || (l.begin == end + 1 && (c.text[end] == '\n' || c.text[end] == '\r'))) << i;
      EXPECT_LT(l.width, int(wrap)) << i;
      end = l.begin + l.length;
    }
    if (!c.cut) {
      EXPECT_GE(end + 1, c.text.size());  // the whole text, but for a last line break
    }
    // Full lines of one word: each ends within a letter of the wrap width.
    if (c.text == longWord) {
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_GT(lines[i].width, int(wrap) - 20) << i;
    }
    const float skip = float(layout.lineSkip);
    EXPECT_GT(skip, 0);
    EXPECT_FLOAT_EQ(t.width(), wrap);
    EXPECT_GE(t.height(), skip * float(std::max<std::size_t>(lines.size(), 1)));
    EXPECT_LT(t.height(), skip * float(std::max<std::size_t>(lines.size(), 1)) + skip);

    const std::vector<std::string> console = test::traceOf(*e, "console");
    if (c.cut) {
      ASSERT_EQ(console.size(), 1u);
      // Named by its first 24 characters, line breaks written out.
      std::string quoted;
      for (char ch : c.text.substr(0, 24)) quoted += ch == '\n' ? std::string("\\n") : std::string(1, ch);
      EXPECT_EQ(console[0], "0 console text \"" + quoted + "...\" is too long to show whole: it shows " +
                                std::to_string(lines.size()) + " lines, the first " + std::to_string(end) +
                                " of its " + std::to_string(c.text.size()) + " bytes");
    } else {
      EXPECT_TRUE(console.empty()) << console[0];
    }
    EXPECT_TRUE(e->screenshot(docs.path() + "/shot.png"));
    EXPECT_TRUE(errorsOf(*e).empty());
    t.remove();
  }
}

using test::ProgramRun;
using test::runProgram;

// Every number of an option or a script line is read whole and in its range; anything else stops
// the run with a message naming the option or the line.
TEST(HostileNumbers, OptionsAndScriptLinesTakeOnlyWholeNumbersInRange) {
  struct Option {
    std::vector<std::string> args;
    const char* error;  // start of the message; nullptr when accepted
  };
  const Option options[] = {
      {{"--seed", "1e30"}, "--seed takes a whole number"},
      {{"--seed", "nan"}, "--seed takes a whole number"},
      {{"--seed", "-1"}, "--seed takes a whole number"},
      {{"--seed", "18446744073709551616"}, "--seed takes a whole number"},
      {{"--seed", "12abc"}, "--seed takes a whole number"},
      {{"--seed", "0x10"}, "--seed takes a whole number"},
      {{"--seed", "18446744073709551615"}, nullptr},
      {{"--monkey", "inf"}, "--monkey takes a number of seconds"},
      {{"--monkey", "1e300"}, "--monkey takes a number of seconds"},
      {{"--monkey", "nan"}, "--monkey takes a number of seconds"},
      {{"--monkey", "0"}, "--monkey takes a number of seconds"},
      {{"--monkey", "604801"}, "--monkey takes a number of seconds"},
      {{"--monkey", "0.5"}, nullptr},
      {{"--monkey", "604800"}, nullptr},
      {{"--screen", "99999999999x1"}, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", "768x1024x"}, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", "-768x1024"}, "--screen takes WIDTHxHEIGHT"},
      {{"--screen", "768x1024"}, nullptr},
  };
  for (const auto& c : options) {
    std::string error;
    auto o = eng::parseRunOptions(c.args, error);
    EXPECT_EQ(o.has_value(), c.error == nullptr) << c.args[0] << " " << c.args[1];
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  struct Line {
    const char* text;
    bool ok;
  };
  const Line lines[] = {
      {"wait 9223372036854770000", false}, {"wait 1e30", false}, {"wait nan", false},
      {"wait inf", false},                 {"wait -5", false},   {"wait 2.5", false},
      {"wait 0x10", false},                {"wait 604800001", false},
      {"wait 0", true},                    {"wait 604800000", true},
      {"until-scene menu 9223372036854770000", false},         {"until-sound splash.mp3 1e30", false},
      {"until-scene menu 20000", true},
      {"drag 1 2 3 4 1e30", false},        {"drag 1e30 2 3 4 100", false}, {"drag 1 2 3 nan 100", false},
      {"drag 0 0 5.5 -5 100", true},
      {"tap nan 1", false},                {"tap inf 1", false}, {"tap 1e7 1", false}, {"tap 10.5 -3", true},
      {"touch began 1 nan", false},        {"touch moved 1 2", true},
      {"alert-button 1.5", false},         {"alert-button 1e30", false}, {"alert-button 2", true},
  };
  for (const auto& c : lines) {
    std::string error;
    auto s = eng::parseScript(std::string("wait 1\n") + c.text + "\n", error);
    EXPECT_EQ(s.has_value(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(error.rfind("script line 2: ", 0), 0u) << error;
    }
  }
}

// Run as a user would: a bad number is a message and a non-zero exit, never a run of nothing.
TEST(HostileNumbers, TheProgramStopsOnABadNumber) {
  test::TempDir docs;
  test::writeFile(docs.path() + "/bad.txt", "wait 10\nwait nan\n");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--monkey inf", "picturebook: --monkey takes a number of seconds"},
      {"--seed 1e30 --monkey 1", "picturebook: --seed takes a whole number"},
      {"--script " + docs.path() + "/bad.txt", "picturebook: script line 2: wait takes MS"},
  };
  for (const auto& c : cases) {
    ProgramRun r = runProgram("--headless --documents " + docs.path() + " " + c.args);
    EXPECT_NE(r.exit, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// An empty documents path would put the app's files at the root: it is refused. A documents
// folder that does not exist yet is made, with its parents.
TEST(HostileFolders, EmptyFolderPathsAreRefusedAndAMissingDocumentsFolderIsMade) {
  for (const char* option : {"--documents", "--resources"}) {
    std::string error;
    EXPECT_FALSE(eng::parseRunOptions({option, ""}, error).has_value()) << option;
    EXPECT_EQ(error, std::string(option) + " takes a folder; an empty path is not one");
  }
  test::TempDir base;
  test::writeFile(base.path() + "/run.txt", "wait 2500\n");
  struct Case {
    std::string documents;
    int exit;
    std::string message;  // "" when the run is to succeed quietly
  };
  const Case cases[] = {
      {"\"\"", 2, "picturebook: --documents takes a folder; an empty path is not one"},
      {base.path() + "/new/deeper/documents", 0, ""},
  };
  for (const auto& c : cases) {
    ProgramRun r = runProgram("--headless --documents " + c.documents + " --script " + base.path() + "/run.txt");
    EXPECT_EQ(r.exit, c.exit) << r.out;
    if (c.message.empty()) {
      EXPECT_EQ(r.out, "");
      for (const char* f : app::kFirstRunFiles) EXPECT_TRUE(fs::exists(c.documents + "/" + f)) << f;
    } else {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
  }
}

// What used to pass silently is an error with a clear message and a non-zero exit.
TEST(HostileFolders, UnreadableScriptsAndLostTracesFailTheRun) {
  test::TempDir base;
  const std::string script = base.path() + "/run.txt";
  test::writeFile(script, "wait 2500\n");
  fs::create_directories(base.path() + "/folder");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--script " + base.path() + "/folder", "cannot read script " + base.path() + "/folder: it is a folder"},
      {"--script " + base.path() + "/none.txt", "cannot read script " + base.path() + "/none.txt: no such file"},
      {"--script " + script + " --trace /dev/full", "cannot write trace /dev/full: No space left on device"},
      {"--script " + script + " --trace " + base.path() + "/folder", "cannot write trace " + base.path() + "/folder"},
  };
  for (const auto& c : cases) {
    ProgramRun r = runProgram("--headless --documents " + base.path() + "/docs " + c.args);
    EXPECT_NE(r.exit, 0) << c.args;
    EXPECT_NE(r.out.find("picturebook: " + c.message), std::string::npos) << r.out;
  }
}

// A failed save's console line says whether an old file remains.
TEST_F(Hostile, AFailedSaveSaysWhatIsTrue) {
  fs::create_directories(docs.path() + "/taken.json");  // a folder: nothing can replace it
  document("plain", "a file where a folder should be");
  struct Case {
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"taken.json", "saveData: could not write taken.json in the documents folder; it keeps its old content"},
      {"plain/x.json", "saveData: could not write plain/x.json in the documents folder; nothing was written"},
      {"../x.json", "saveData: could not write ../x.json in the documents folder; nothing was written"},
  };
  for (const auto& c : cases) {
    e->trace().clear();
    app::saveData(eng::Json::array({1}), c.name);
    EXPECT_EQ(test::traceOf(*e, "console"), std::vector<std::string>{std::string("0 console ") + c.line});
  }
  EXPECT_TRUE(fs::is_directory(docs.path() + "/taken.json"));
}

namespace {

// Sends `sig` to the child once its trace holds `text` (or after 8 s), and gives its wait status,
// or -1 when it has not ended 8 s later (it is then killed).
int signalOnceTraced(pid_t child, const std::string& tracePath, const std::string& text, int sig) {
  for (int i = 0; i < 8000 && test::readFile(tracePath).find(text) == std::string::npos; ++i) usleep(1000);
  kill(child, sig);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 8000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(1000);
  if (done != 0) return status;
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

}  // namespace

// SIGTERM and SIGINT end a headless run at once, with the signal's usual status, and the trace
// file holds every line traced before it, each whole.
TEST(HostileSignals, EndAHeadlessRunAtOnceWithTheTraceWritten) {
  for (int sig : {SIGTERM, SIGINT}) {
    test::TempDir docs;
    const std::string tracePath = docs.path() + "/trace.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A run that never ends by itself: the clock goes on, a line traced every 100 ms.
      std::FILE* trace = std::fopen(tracePath.c_str(), "w");
      auto o = test::headlessOptions(docs.path());
      o.traceSink = trace;
      eng::Engine e(o);
      for (int i = 0;; ++i) {
        e.console("tick " + std::to_string(i));
        e.advance(100);
        usleep(1000);
      }
    }
    // Wait for the first lines, then signal.
    int status = signalOnceTraced(child, tracePath, "tick 3\n", sig);
    ASSERT_NE(status, -1) << "signal " << sig << " did not end the run";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
    const std::string trace = test::readFile(tracePath);
    EXPECT_NE(trace.find("0 console tick 0\n"), std::string::npos);
    EXPECT_EQ(trace.back(), '\n');
  }
}

// Start-up removes the temporary files that killed saves of earlier runs left, before the
// first-start copy, and nothing else: not files of its own run, of a process that still runs, or
// files that only look alike.
TEST(HostileLeftovers, StartUpRemovesStaleTemporaryFilesOnly) {
  test::TempDir docs;
  const std::string own = std::to_string(getpid());
  const std::string parent = std::to_string(getppid());
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {"mGame.json.tmp99999999", false},       // no such process can run
      {"articlesinfo.json.tmp4194305", false},  // beyond the largest process id
      {"photos/shot.png.tmp99999998", false},   // in a sub-folder
      {"scores.json.tmp" + own, true},          // this run's own write
      {"mGame.json.tmp" + parent, true},        // a process that still runs
      {"notes.tmp", true},
      {"mGame.json.tmpx12", true},
      {".tmp99999999", true},
      {"mGame.json.tmp99999999.bak", true},
  };
  for (const auto& c : cases) test::writeFile(docs.path() + "/" + c.name, "[1");
  fs::create_directories(docs.path() + "/folder.tmp99999999");
  auto o = test::headlessOptions(docs.path());
  eng::Engine e(o);
  app::startUp(e);
  e.advanceTo(app::kPreparationDelay - 1);
  for (const auto& c : cases) EXPECT_TRUE(fs::exists(docs.path() + "/" + c.name)) << c.name << " before the copy";
  e.advanceTo(app::kPreparationDelay);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(docs.path() + "/" + c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::is_directory(docs.path() + "/folder.tmp99999999"));
  EXPECT_EQ(test::traceOf(e, "file write").size(), 3u);
  EXPECT_TRUE(test::traceOf(e, "console").empty());
  EXPECT_TRUE(errorsOf(e).empty());
}

// Kills at any moment of a save leave at most a stale temporary file, never a damaged file; the
// next start-up removes the leftovers and keeps or replaces each file whole.
TEST(HostileLeftovers, KillsDuringSavesLeaveNothingTheNextStartUpKeeps) {
  test::TempDir docs;
  const std::string big = "[" + std::string(200000, '7') + "]";
  for (int delayUs : {0, 300, 1000, 2000, 3500, 5000, 8000, 12000}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      eng::Files files(test::resourcesDir(), docs.path());
      for (;;)
        for (const char* f : app::kFirstRunFiles) files.write(f, big);
    }
    usleep(useconds_t(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }
  auto o = test::headlessOptions(docs.path());
  eng::Engine e(o);
  app::startUp(e);
  e.advanceTo(app::kPreparationDelay);
  for (const auto& entry : fs::recursive_directory_iterator(docs.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  for (const char* f : app::kFirstRunFiles) {
    const std::string text = test::readFile(docs.path() + "/" + f);
    EXPECT_TRUE(text == big || eng::decodeJson(text).has_value()) << f << ": " << text.size() << " bytes";
  }
}

// A sound file too short to hold a sound is refused before the mixer decodes it, with one error
// naming it; under the sanitizers nothing leaks.
TEST_F(Hostile, SoundFilesTooShortForASoundAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // after "cannot load sound NAME: "; "" checks only that one error names it
  };
  const Case cases[] = {
      {"empty.mp3", std::string(), "the file holds 0 bytes, too few for a sound"},
      {"one.wav", "R", "the file holds 1 bytes, too few for a sound"},
      {"twelve.wav", std::string("RIFF\x04\0\0\0WAVE", 12), "the file holds 12 bytes, too few for a sound"},
      {"thirteen.mp3", std::string(13, '\x55'), ""},
  };
  for (const auto& c : cases) {
    resource(c.name, c.bytes);
    e->trace().clear();
    e->audio().play(e->audio().load(c.name));
    e->audio().load(c.name);
    std::vector<std::string> errors = errorsOf(*e);
    ASSERT_FALSE(errors.empty()) << c.name;
    const std::string head = "cannot load sound " + std::string(c.name) + ": ";
    EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
    if (!c.error.empty()) {
      EXPECT_EQ(errors[0], head + c.error);
    }
    EXPECT_EQ(e->audio().length(c.name), 0) << c.name;
  }
}

// A windowed run that the desktop ends with a signal quits through its window loop and shuts
// every library down: it then ends as if killed by that signal, and in the sanitizer build the
// leak check before that passes (leaks wholly inside system libraries are suppressed by name,
// scripts/lsan.supp; a leak would end it with the sanitizer's exit status instead).
TEST(HostileShutdown, AWindowedRunEndedByASignalShutsDownCleanly) {
  for (int sig : {SIGTERM, SIGINT}) {
    test::TempDir docs;
    const std::string tracePath = docs.path() + "/trace.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("LSAN_OPTIONS", "suppressions=" PB_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
      execl(PB_PROGRAM, PB_PROGRAM, "--resources", test::resourcesDir().c_str(), "--documents",
            docs.path().c_str(), "--trace", tracePath.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once the first-start copy has run, the window loop is turning.
    int status = signalOnceTraced(child, tracePath, "file write findMeGame.json", sig);
    ASSERT_NE(status, -1) << "signal " << sig << " did not end the windowed run";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
    EXPECT_NE(test::readFile(tracePath).find("file write findMeGame.json"), std::string::npos);
  }
}
