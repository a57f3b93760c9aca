// Windowed runs of the program for tests: an X server of its own (Xvfb) and the program started
// in it as a child, to signal, wait for and read back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace test {

inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// An X server of its own (Xvfb, on the first free display), stopped when it goes. Like xvfb-run it
// lets in only clients that show its cookie (a file in a folder of its own, named by XAUTHORITY in
// the clients' environment), whatever the machine's host-based access rules say.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    std::string cookie = "MIT-MAGIC-COOKIE-1";
    std::string secret(16, '\0');
    std::ifstream("/dev/urandom", std::ios::binary).read(secret.data(), secret.size());
    // One entry of any family, address and display number: the server reads it as its cookie,
    // Xlib shows it to a server on any display.
    auto field = [](const std::string& s) { return std::string{char(s.size() >> 8), char(s.size())} + s; };
    writeFile(authPath(), std::string("\xff\xff", 2) + field("") + field("") + field(cookie) + field(secret));
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int log = open(logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: a server that resets when its last client goes (SDL opens the display, closes it
      // and opens it again) writes its number anew, and ends if nobody reads it.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", authPath().c_str(), "-noreset", "-screen", "0",
             "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display's number once it takes connections.
    char buf[16];
    ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
    numberPipe_ = fds[0];  // kept open while the server runs
    if (n > 0) {
      buf[n] = '\0';
      name_ = ":" + std::to_string(std::atoi(buf));
    }
  }
  ~VirtualDisplay() {
    stop();
    if (numberPipe_ >= 0) close(numberPipe_);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // Ends the server, as when a desktop session ends; every client's connection breaks.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& name() const { return name_; }  // "" when the server did not start
  std::string authPath() const { return dir_.path() + "/cookie"; }
  std::string log() const { return readFile(logPath()); }  // what the server printed

 private:
  std::string logPath() const { return dir_.path() + "/xvfb.log"; }
  TempDir dir_;
  int numberPipe_ = -1;
  pid_t pid_ = -1;
  std::string name_;
};

// What a desktop does to the top-level windows titled `title` on the display; each is false when
// no such window is shown (or Xlib cannot be loaded).
// Whether one is shown.
bool windowShown(const VirtualDisplay& x, const std::string& title);
// Breaks its client's connection, as a desktop's "force quit" does (XKillClient).
bool killClientOf(const VirtualDisplay& x, const std::string& title);
// Asks it to close, as its close button does (WM_DELETE_WINDOW).
bool askToClose(const VirtualDisplay& x, const std::string& title);

// The program in a window on a virtual display, as a child process: the generated resources, the
// dummy sound driver, standard output and error into one file. Killed if it is still running when
// this goes.
class WindowRun {
 public:
  WindowRun(const VirtualDisplay& x, const std::vector<std::string>& args,
            const std::vector<std::string>& environment = {})
      : outPath_(dir_.path() + "/out.txt") {
    pid_ = fork();
    if (pid_ != 0) return;
    int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("XAUTHORITY", x.authPath().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LSAN_OPTIONS", "suppressions=" PB_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
    for (const std::string& e : environment) putenv(strdup(e.c_str()));
    std::vector<std::string> all{PB_PROGRAM, "--resources", resourcesDir()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(PB_PROGRAM, argv.data());
    _exit(127);
  }
  ~WindowRun() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int sig) const { kill(pid_, sig); }
  // Waits until `ready` holds, for at most `ms` of real time; whether it came.
  static bool waitFor(const std::function<bool()>& ready, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Waits for the program to end, for at most `ms`: its wait status, or nothing (it is then
  // killed).
  std::optional<int> wait(int ms) {
    int status = 0;
    bool ended = waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms);
    done_ = true;
    if (ended) return status;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    return std::nullopt;
  }
  std::string output() const { return readFile(outPath_); }  // standard output and error

 private:
  TempDir dir_;
  std::string outPath_;
  pid_t pid_ = -1;
  bool done_ = false;
};

}  // namespace test
