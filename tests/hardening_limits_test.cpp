// Hostile input at the program's edges: script files that are not files or too large, screenshots
// onto a full disk, and trace texts that would forge lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/engine.h"
#include "engine/runner.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

using test::ProgramRun;

// Runs the program as test::runProgram does, with every file it writes limited to `maxFileBytes`
// (0: no limit): a write beyond it fails with EFBIG, as on a full disk.
ProgramRun runWithFileLimit(const std::vector<std::string>& args, rlim_t maxFileBytes, const std::string& outPath) {
  std::vector<std::string> all = {PB_PROGRAM, "--resources", test::resourcesDir()};
  all.insert(all.end(), args.begin(), args.end());
  ProgramRun r;
  pid_t child = fork();
  if (child < 0) return r;
  if (child == 0) {
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) _exit(126);
    dup2(out, 1);
    dup2(out, 2);
    if (maxFileBytes) {
      rlimit limit{maxFileBytes, maxFileBytes};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    }
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = test::readFile(outPath);
  return r;
}

// Whether the bytes are a PNG file that ends with its end chunk.
bool wholePng(const std::string& bytes) {
  static const std::string signature = "\x89PNG\r\n\x1a\n";
  static const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return bytes.size() > signature.size() + end.size() && bytes.rfind(signature, 0) == 0 &&
         bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// What a folder holds, by name.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A script is a regular file of at most 1 MiB: a device, a pipe, a folder or a larger file is
// refused at once with one message and exit 2, without reading it (a pipe would block, a device
// would give bytes without end).
TEST(HostileScripts, OnlyARegularFileOfAtMostOneMiBIsRead) {
  test::TempDir base;
  const std::string fifo = base.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directories(base.path() + "/folder");
  const std::string limit = std::to_string(eng::kMaxScriptBytes >> 20) + " MiB";
  // A script of exactly the largest size runs: a command, then a comment filling the rest.
  std::string largest = "wait 10\n#";
  largest += std::string(std::size_t(eng::kMaxScriptBytes) - largest.size() - 1, 'x') + "\n";
  test::writeFile(base.path() + "/largest.txt", largest);
  test::writeFile(base.path() + "/larger.txt", largest + "\n");
  {
    // Sparse: three gigabytes that take no room.
    int fd = ::open((base.path() + "/huge.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
    ::close(fd);
  }
  fs::create_symlink(base.path() + "/largest.txt", base.path() + "/link.txt");
  struct Case {
    std::string script;
    std::string why;  // "" for a script that runs
  };
  const Case cases[] = {
      {"/dev/zero", "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
      {fifo, "it is not a regular file"},
      {base.path() + "/folder", "it is a folder"},
      {base.path() + "/none.txt", "no such file"},
      {base.path() + "/larger.txt", "it is larger than " + limit},
      {base.path() + "/huge.txt", "it is larger than " + limit},
      {base.path() + "/largest.txt", ""},
      {base.path() + "/link.txt", ""},
  };
  for (const auto& c : cases) {
    ProgramRun r = test::runProgram("--headless --documents " + base.path() + "/docs --script " + c.script);
    if (c.why.empty()) {
      EXPECT_EQ(r.exit, 0) << c.script << ": " << r.out;
      EXPECT_EQ(r.out, "") << c.script;
    } else {
      EXPECT_EQ(r.exit, 2) << c.script;
      EXPECT_EQ(r.out, "picturebook: cannot read script " + c.script + ": " + c.why + "\n") << c.script;
    }
  }
}

// A screenshot is written whole or not at all: on a full disk, onto a folder or into a missing
// folder the run stops with a message naming the line, an earlier file keeps its content and no
// temporary file stays behind.
TEST(HostileScreenshots, AFailedWriteStopsTheRunAndKeepsTheEarlierFile) {
  test::TempDir base;
  const std::string docs = base.path() + "/docs";
  const std::string shots = base.path() + "/shots";
  fs::create_directories(shots + "/folder.png");
  auto run = [&](const std::string& target, rlim_t limit) {
    test::writeFile(base.path() + "/script.txt", "wait 2500\nscreenshot " + target + "\nquit\n");
    return runWithFileLimit({"--headless", "--documents", docs, "--script", base.path() + "/script.txt"}, limit,
                            base.path() + "/out.txt");
  };
  // The earlier screenshot, and its replacement, each whole.
  const std::string shot = shots + "/shot.png";
  for (int i = 0; i < 2; ++i) {
    ProgramRun r = run(shot, 0);
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(wholePng(test::readFile(shot)));
  }
  const std::string earlier = test::readFile(shot);
  ASSERT_GT(earlier.size(), 64u * 1024u);  // so that the limit below stops it half-way
  struct Case {
    std::string target;
    rlim_t limit;
    std::string why;
  };
  const Case cases[] = {
      {shot, 64 * 1024, "File too large"},  // a disk that fills up while it is written
      {shots + "/folder.png", 0, "Is a directory"},
      {shots + "/none/shot.png", 0, "No such file or directory"},
  };
  for (const auto& c : cases) {
    ProgramRun r = run(c.target, c.limit);
    EXPECT_EQ(r.exit, 1) << c.target;
    EXPECT_EQ(r.out, "picturebook: script line 2: cannot write " + c.target + ": " + c.why + "\n") << c.target;
    EXPECT_EQ(test::readFile(shot), earlier) << c.target;
    EXPECT_EQ(namesIn(shots), (std::vector<std::string>{"folder.png", "shot.png"})) << c.target;
    EXPECT_TRUE(fs::is_empty(shots + "/folder.png")) << c.target;
  }
}

// The sink shows each event on one line: control characters and the backslash are escaped,
// every other byte (UTF-8 text among them) is written as it is.
TEST(HostileTrace, ControlCharactersAreEscapedSoThatAnEventIsOneLine) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"scene show menu", "scene show menu"},
      {"file write a\n99999 scene show parent", "file write a\\n99999 scene show parent"},
      {"a\rb\tc", "a\\rb\\tc"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1b[2J\x1f\x7f", "\\x01\\x1b[2J\\x1f\\x7f"},
      {"back\\slash \\n", "back\\\\slash \\\\n"},  // a backslash of the text is never read as an escape
      {"text:Grüße, 世界 ✓ \x80\xff", "text:Grüße, 世界 ✓ \x80\xff"},
      {" ", " "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::Trace::escaped(c.text), c.shown) << c.shown;

  // Written to a sink: one line each, and the lines kept hold the text as traced.
  test::TempDir dir;
  const std::string path = dir.path() + "/trace.txt";
  std::FILE* sink = std::fopen(path.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  eng::Trace trace;
  trace.setSink(sink);
  for (const auto& c : cases) trace.add(7, c.text);
  std::fclose(sink);
  std::string expected;
  for (const auto& c : cases) expected += "7 " + c.shown + "\n";
  EXPECT_EQ(test::readFile(path), expected);
  ASSERT_EQ(trace.lines().size(), std::size(cases));
  EXPECT_EQ(trace.lines()[1].text, cases[1].text);
}

// A documents folder whose path holds a newline and a made-up event: a console line naming the
// folder stays one line of the trace file, and the made-up event is no line of its own.
TEST(HostileTrace, APathHoldingANewlineForgesNoLine) {
  test::TempDir base;
  const std::string docs = base.path() + "/docs\n99999 scene show parent\n";
  fs::create_directories(docs);
  test::writeFile(docs + "/photo-library", "a file where the library's folder should be");
  const std::string path = base.path() + "/trace.txt";
  std::FILE* sink = std::fopen(path.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  {
    auto o = test::headlessOptions(docs);
    o.traceSink = sink;
    eng::Engine e(o);
    e.capture({0, 0, 10, 10}, true);  // the library cannot be made: a console line names its folder
    ASSERT_EQ(test::traceOf(e, "console").size(), 1u);
    EXPECT_NE(test::traceOf(e, "console")[0].find(docs), std::string::npos);
    std::fclose(sink);
    std::vector<std::string> written;
    std::istringstream in(test::readFile(path));
    for (std::string line; std::getline(in, line);) written.push_back(line);
    ASSERT_EQ(written.size(), e.trace().lines().size());
    for (std::size_t i = 0; i < written.size(); ++i)
      EXPECT_EQ(written[i], std::to_string(e.trace().lines()[i].time) + " " +
                                eng::Trace::escaped(e.trace().lines()[i].text));
    for (const std::string& line : written) EXPECT_NE(line, "99999 scene show parent");
  }
}
