// The program itself, run as a user would run it headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "engine/runner.h"
#include "harness.h"

namespace {

using test::ProgramRun;
using test::runProgram;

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
