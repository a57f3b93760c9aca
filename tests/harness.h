// A headless engine for tests: fresh documents folder, the generated resources, trace kept.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace test {

inline std::string resourcesDir() { return PB_RESOURCES_DIR; }

// A documents folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    auto base = std::filesystem::temp_directory_path() / "pb-tests";
    std::filesystem::create_directories(base);
    std::string tmpl = (base / "docs-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A copy of the generated resources made of links, with some files (paths relative to the
// resources root) left out (nullopt) or given other content.
class ResourcesCopy {
 public:
  explicit ResourcesCopy(const std::map<std::string, std::optional<std::string>>& changes) : changes_(changes) {
    mirror(resourcesDir(), dir_.path(), "");
  }
  const std::string& path() const { return dir_.path(); }

 private:
  void mirror(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& rel) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(from)) {
      const std::string name = rel + entry.path().filename().string();
      if (auto c = changes_.find(name); c != changes_.end()) {
        if (c->second) std::ofstream(to / entry.path().filename(), std::ios::binary) << *c->second;
        continue;
      }
      bool onTheWay = false;
      for (const auto& [path, text] : changes_) onTheWay = onTheWay || path.rfind(name + "/", 0) == 0;
      if (onTheWay) {
        fs::create_directory(to / entry.path().filename());
        mirror(entry.path(), to / entry.path().filename(), name + "/");
      } else {
        fs::create_symlink(fs::absolute(entry.path()), to / entry.path().filename());
      }
    }
  }
  std::map<std::string, std::optional<std::string>> changes_;
  TempDir dir_;
};

inline eng::EngineOptions headlessOptions(const std::string& documents, const std::string& model = "iPad",
                                          int pixelW = 768, int pixelH = 1024) {
  eng::EngineOptions o;
  o.headless = true;
  o.resources = resourcesDir();
  o.documents = documents;
  o.device.model = model;
  o.device.pixelWidth = pixelW;
  o.device.pixelHeight = pixelH;
  return o;
}

// Options for an engine with a window, shown by SDL's dummy video driver unless another is set
// (SDL_VIDEODRIVER=x11 shows it on the display).
inline eng::EngineOptions windowedOptions(const std::string& documents) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  eng::EngineOptions o = headlessOptions(documents);
  o.headless = false;
  return o;
}

// The window an engine has open, and where a content point lies in it, as SDL's mouse events give
// window coordinates.
struct OpenWindow {
  explicit OpenWindow(const eng::Engine& e) : stage(e.stage()) {
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    perPixel = float(w) / float(stage.screenWidth);
  }
  Uint32 id() const { return SDL_GetWindowID(window); }
  int x(eng::Point p) const { return int((p.x * stage.scaleX + stage.offsetX) * perPixel); }
  int y(eng::Point p) const { return int((p.y * stage.scaleY + stage.offsetY) * perPixel); }

  SDL_Window* window = nullptr;
  eng::StageMetrics stage;
  float perPixel = 1;  // window coordinates per screen pixel
};

// Trace lines that start with `prefix`, as "time text".
inline std::vector<std::string> traceOf(eng::Engine& e, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : e.trace().lines())
    if (l.text.rfind(prefix, 0) == 0) out.push_back(std::to_string(l.time) + " " + l.text);
  return out;
}

// The whole content of a file, as bytes; "" when there is none.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes `text` the whole content of a file, as bytes, creating the folders on the way.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Time of the first trace line equal to `text` at or after `from`, or -1.
inline eng::Ms timeOf(eng::Engine& e, const std::string& text, eng::Ms from = 0) {
  for (const auto& l : e.trace().lines())
    if (l.time >= from && l.text == text) return l.time;
  return -1;
}

// How many trace lines equal to `text` came at or after `from`.
inline std::size_t countOf(eng::Engine& e, const std::string& text, eng::Ms from = 0) {
  std::size_t n = 0;
  for (const auto& l : e.trace().lines()) n += l.time >= from && l.text == text;
  return n;
}

// How many trace lines starting with `prefix` came at or after `from`.
inline std::size_t countStartingWith(eng::Engine& e, const std::string& prefix, eng::Ms from = 0) {
  std::size_t n = 0;
  for (const auto& l : e.trace().lines()) n += l.time >= from && l.text.rfind(prefix, 0) == 0;
  return n;
}

struct ProgramRun {
  int exit = -1;  // exit status, or 128 + the signal that ended it
  std::string out;
};

// Runs the program with the generated resources; the output holds standard output and errors.
inline ProgramRun runProgram(const std::string& args) {
  std::string cmd = std::string(PB_PROGRAM) + " --resources " + resourcesDir() + " " + args + " 2>&1";
  ProgramRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// A finger drag from (x, y1) to (x, y2): pressed, moved in ten steps of 16 ms, lifted.
inline void drag(eng::Engine& e, float x, float y1, float y2) {
  e.input().pointerDown(x, y1);
  for (int i = 1; i <= 10; ++i) {
    e.advance(16);
    e.input().pointerMove(x, y1 + (y2 - y1) * float(i) / 10);
  }
  e.input().pointerUp(x, y2);
}

}  // namespace test
