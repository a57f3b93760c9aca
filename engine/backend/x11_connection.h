// The window's connection to an X display. Xlib ends the process when that connection breaks
// (the server went away, or the client was killed): it prints its own message and calls exit()
// from inside whatever call met the broken connection, so nothing of the program shuts down.
// While a watch is held, a broken connection is only noted, Xlib's calls on it return at once,
// and the window loop ends the run itself. (Taking the window down is the one thing that cannot
// be done then: SDL would wait for the display's answers for ever. That window is left as it is.)
//
//   DisplayConnectionWatch watch(window);  // after the window is made; nothing on other drivers
//   if (watch.lost()) ...                   // each turn: quit, shutting everything down
#pragma once

struct SDL_Window;

namespace eng {

// What the program says when its display went away.
inline constexpr char kLostDisplayMessage[] = "picturebook: the connection to the display was lost; quitting\n";

class DisplayConnectionWatch {
 public:
  explicit DisplayConnectionWatch(SDL_Window* window);
  ~DisplayConnectionWatch();  // Xlib's own handling comes back
  DisplayConnectionWatch(const DisplayConnectionWatch&) = delete;
  DisplayConnectionWatch& operator=(const DisplayConnectionWatch&) = delete;

  // Whether the window's display connection broke since the watch began.
  bool lost() const;
  // Called before the window is taken down, which cannot survive a broken connection (SDL would
  // wait for the display's answers for ever). Asks the display for an answer and returns whether
  // the connection still holds; from here on a connection that breaks ends the process at once
  // with kLostDisplayMessage and exit status 1. Nothing is lost by that: trace lines are written
  // whole as they happen and files are replaced atomically.
  bool beginClosing();

 private:
  void* display_ = nullptr;  // the X display watched, or nullptr
};

}  // namespace eng
