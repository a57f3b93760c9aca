// The program itself, run as a user would run it headless.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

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

TEST(Program, BadScriptsAndOptionsStopWithTheLine) {
  test::TempDir docs;
  struct Case {
    std::string script;
    std::string expect;
  };
  const Case cases[] = {
      {"wait 10\nwalk 3\n", "script line 2"},
      {"until-scene nowhere 500\n", "script line 1: until-scene nowhere did not happen within 500 ms"},
  };
  for (const auto& c : cases) {
    std::string script = writeScript(docs, c.script);
    ProgramRun r = runProgram("--headless --documents " + docs.path() + " --script " + script);
    EXPECT_NE(r.exit, 0) << c.script;
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
  }
  ProgramRun r = runProgram("--headless --bogus");
  EXPECT_NE(r.exit, 0);
  EXPECT_NE(r.out.find("unknown option --bogus"), std::string::npos) << r.out;
}
