// Xlib is the one SDL loaded for its X11 driver, reached at run time: the program links no X
// library of its own, and on another video driver nothing here runs.
#include "x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace eng {

namespace {

using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetIOErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
using Sync = int (*)(Display*, Bool);

// One window at a time is watched: its display, and whether its connection broke.
std::atomic<Display*> g_watched{nullptr};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_closing{false};
XIOErrorHandler g_previous = nullptr;

// Xlib's first report of a broken connection, for every display: the watched one is only noted
// (Xlib's own handler would print its message); others go to the handler before ours.
int onIOError(Display* display) {
  if (display == g_watched.load()) {
    g_lost = true;
    return 0;
  }
  return g_previous ? g_previous(display) : 0;
}

// What Xlib does next for the watched display, in place of exit(): return, leaving the display
// marked broken, so that every later call on it returns without waiting for the server; or, once
// the window is being taken down, end the process.
void onIOErrorExit(Display*, void*) {
  g_lost = true;
  if (g_closing) {
    [[maybe_unused]] ssize_t n = ::write(2, kLostDisplayMessage, sizeof kLostDisplayMessage - 1);
    ::_exit(1);
  }
}

template <typename F>
F libX11(const char* name) {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  F f = reinterpret_cast<F>(dlsym(lib, name));
  dlclose(lib);  // SDL keeps it loaded
  return f;
}

}  // namespace

DisplayConnectionWatch::DisplayConnectionWatch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return;
  auto setHandler = libX11<SetIOErrorHandler>("XSetIOErrorHandler");
  auto setExit = libX11<SetIOErrorExitHandler>("XSetIOErrorExitHandler");  // libX11 1.7 and later
  if (!setHandler || !setExit) return;
  Display* display = info.info.x11.display;
  g_lost = false;
  g_closing = false;
  g_watched = display;
  setExit(display, onIOErrorExit, nullptr);
  g_previous = setHandler(onIOError);
  display_ = display;
}

DisplayConnectionWatch::~DisplayConnectionWatch() {
  if (!display_) return;
  // The display itself, with its exit handler, goes when SDL closes it.
  if (auto setHandler = libX11<SetIOErrorHandler>("XSetIOErrorHandler")) setHandler(g_previous);
  g_watched = nullptr;
  g_previous = nullptr;
  g_closing = false;
}

bool DisplayConnectionWatch::beginClosing() {
  if (!display_) return true;
  if (auto sync = libX11<Sync>("XSync")) sync(static_cast<Display*>(display_), False);
  if (g_lost) return false;
  g_closing = true;
  return true;
}

bool DisplayConnectionWatch::lost() const { return display_ && g_lost.load(); }

}  // namespace eng
