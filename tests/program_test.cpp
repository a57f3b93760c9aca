// The program itself, run as a user would run it headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "engine/runner.h"
#include "harness.h"

namespace {

using test::ProgramRun;
using test::runProgram;

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file,
// so the program started next reads the whole script. The name is fixed: a second call with the
// same folder replaces the first script.
std::string writeScript(const test::TempDir& dir, const std::string& text) {
  std::string path = dir.path() + "/script.txt";
  std::ofstream(path) << text;
  return path;
}

}  // namespace

TEST(Program, RunsAScriptAndPrintsTheTrace) {
  test::TempDir docs;
  std::string script = writeScript(docs, "# a short run\nwait 2500\ntap 10 10\nscreenshot " + docs.path() +
                                             "/shot.png\nquit\nwait 999999\n");
  ProgramRun r = runProgram("--headless --documents " + docs.path() + " --script " + script + " --trace -");
  EXPECT_EQ(r.exit, 0) << r.out;
  // The trace is sent to "-" and looked for in the captured output; the tap carries 2500 because
  // the script waits that long before it.
  EXPECT_NE(r.out.find("2500 tap 10 10"), std::string::npos) << r.out;
  EXPECT_TRUE(std::ifstream(docs.path() + "/shot.png").good());
}

// A refused option or a malformed script line ends the run before it starts, with status 2; a
// script that fails as it runs ends it with status 1. Each says why in one message.
TEST(Program, BadScriptsAndOptionsStopWithTheLine) {
  test::TempDir docs;
  const std::string script = docs.path() + "/wait.txt";
  test::writeFile(script, "wait 10\n");
  const std::string log = docs.path() + "/frames.txt";
  const std::string week = "; times run from 0 to 604800000 ms (one week)\n";
  struct Case {
    std::string script;  // "" for the script above
    std::string args;    // after --documents and --script
    int exit;
    std::string out;     // the whole output
  };
  const Case cases[] = {
      {"wait 10\nwalk 3\n", "--headless", 2, "picturebook: script line 2: unknown command walk\n"},
      {"until-scene nowhere 500\n", "--headless", 1,
       "picturebook: script line 1: until-scene nowhere did not happen within 500 ms\n"},
      {"wait 604800001\n", "--headless", 2, "picturebook: script line 1: wait takes MS" + week},
      {"drag 1 2 3 4 604800001\n", "--headless", 2, "picturebook: script line 1: drag takes X1 Y1 X2 Y2 MS" + week},
      {"until-sound splash.mp3 604800001\n", "--headless", 2,
       "picturebook: script line 1: until-sound takes PATH MAX_MS" + week},
      {"tap 1e7 1\n", "--headless", 2, "picturebook: script line 1: tap takes X Y\n"},
      {"", "--headless --bogus", 2, "picturebook: unknown option --bogus\n"},
      {"", "--headless --frame-log " + log, 2,
       "picturebook: --frame-log is for windowed runs: a headless run (--headless, --monkey) presents no frames\n"},
      {"", "--frame-log " + log + " --monkey 1", 2,
       "picturebook: --frame-log is for windowed runs: a headless run (--headless, --monkey) presents no frames\n"},
      // Windowed: the log is opened before the window.
      {"", "--frame-log " + docs.path() + "/none/frames.txt", 2,
       "picturebook: cannot write frame log " + docs.path() + "/none/frames.txt: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script + c.args);
    const std::string file = c.script.empty() ? script : writeScript(docs, c.script);
    ProgramRun r = runProgram("--documents " + docs.path() + " --script " + file + " " + c.args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(std::filesystem::exists(log));
  }
}

// --help and -h list every option with its value and every script command with its arguments, as
// the command table has them, and run nothing; what follows them is not read.
TEST(Program, HelpListsEveryOptionAndCommandOfTheTable) {
  test::TempDir docs;
  const std::string unmade = docs.path() + "/unmade";
  for (const std::string& args : {std::string("--help"), std::string("-h"), std::string("--headless --help --bogus"),
                                  "--documents " + unmade + " -h"}) {
    SCOPED_TRACE(args);
    ProgramRun r = runProgram(args);
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.out, eng::helpText());
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < r.out.size();) {
      const std::size_t end = r.out.find('\n', from);
      lines.push_back(r.out.substr(from, end - from));
      from = end == std::string::npos ? r.out.size() : end + 1;
    }
    auto listed = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line) == 1; };
    for (const eng::OptionRow& o : eng::commandTable().options)
      EXPECT_TRUE(listed("  " + o.name + (o.value.empty() ? "" : " " + o.value))) << o.name;
    for (const eng::CommandRow& c : eng::commandTable().commands)
      EXPECT_TRUE(listed("  " + c.verb) || listed("  " + c.verb + " " + c.usage)) << c.verb;
  }
  for (const char* line : {"  --help", "  -h", "  --script FILE", "  --screen WIDTHxHEIGHT", "  tap X Y", "  quit"})
    EXPECT_NE(eng::helpText().find(std::string(line) + "\n"), std::string::npos) << line;
  EXPECT_FALSE(std::filesystem::exists(unmade));  // nothing ran
}

// The monkey fails on every error line since launch, start-up's too, though a broken picture or
// sheet is reported only once, and names the first; a clean launch passes quietly.
TEST(ProgramMonkey, FailsOnErrorLinesFromLaunchOn) {
  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> changes;
    int exit;
    std::string message;  // the whole output
  };
  const Case cases[] = {
      {"clean", {}, 0, ""},
      {"a broken background picture",
       {{"assets/background.jpg", "not a picture"}},
       1,
       "picturebook: cannot load picture assets/background.jpg: not a readable PNG or JPEG file\n"
       "picturebook: monkey: 0 error cannot load picture assets/background.jpg: not a readable PNG or JPEG file\n"},
      {"a broken loading sheet",
       {{"sprites/mainloading.json", "{"}},
       1,
       "picturebook: sheet sprites.mainloading: descriptor is not JSON\n"
       "picturebook: monkey: 0 error sheet sprites.mainloading: descriptor is not JSON\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResourcesCopy resources(c.changes);
    test::TempDir docs;
    ProgramRun r = runProgram("--headless --resources " + resources.path() + " --documents " + docs.path() +
                              " --monkey 60");
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.out, c.message);
  }
}

// With a script the monkey starts where the script ends, headless; a script that quits or fails
// ends the run there.
TEST(ProgramMonkey, StartsWhereTheScriptEnds) {
  struct Case {
    const char* script;
    int exit;
    bool monkey;          // whether the monkey ran after the script
    const char* message;  // in the output; "" for none
  };
  const Case cases[] = {
      {"wait 3000\ntap 11 12\n", 0, true, ""},
      {"wait 3000\ntap 11 12\nquit\n", 0, false, ""},
      {"wait 3000\ntap 11 12\nuntil-scene nowhere 100\n", 1, false,
       "picturebook: script line 3: until-scene nowhere did not happen within 100 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    test::TempDir docs;
    ProgramRun r = runProgram("--documents " + docs.path() + " --script " + writeScript(docs, c.script) +
                              " --monkey 5 --trace -");
    EXPECT_EQ(r.exit, c.exit) << r.out;
    std::vector<long long> taps;  // times of the tap lines after the script's own
    std::istringstream lines(r.out);
    bool own = false;
    for (std::string line; std::getline(lines, line);) {
      long long t = 0;
      char text[64] = {};
      if (std::sscanf(line.c_str(), "%lld %63[a-z ]", &t, text) != 2 || std::string(text).rfind("tap ", 0) != 0) continue;
      if (!own) {
        EXPECT_EQ(line, "3000 tap 11 12");
        own = true;
      } else {
        taps.push_back(t);
      }
    }
    EXPECT_TRUE(own);
    EXPECT_EQ(!taps.empty(), c.monkey);
    for (long long t : taps) {
      EXPECT_GE(t, 3000);
      EXPECT_LE(t, 3000 + 5000 + 1000);
    }
    if (*c.message) {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
  }
}
