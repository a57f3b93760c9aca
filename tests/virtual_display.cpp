// What a desktop does to a program's window on a virtual display (virtual_display.h), through
// Xlib reached at run time, as the program reaches it.
#include "virtual_display.h"

#include <dlfcn.h>

// Last: Xlib's macros (Bool, Status, None, ...) stay out of the headers above.
#include <X11/Xlib.h>

namespace test {

namespace {

// The few Xlib calls used here; `ok` is false when the library or one of them is missing.
struct Xlib {
  Xlib() {
    void* lib = dlopen("libX11.so.6", RTLD_NOW);  // stays loaded: what it keeps stays reachable
    if (!lib) return;
    auto sym = [lib](auto& to, const char* name) { to = reinterpret_cast<std::remove_reference_t<decltype(to)>>(dlsym(lib, name)); };
    sym(openDisplay, "XOpenDisplay");
    sym(rootWindow, "XDefaultRootWindow");
    sym(queryTree, "XQueryTree");
    sym(fetchName, "XFetchName");
    sym(xfree, "XFree");
    sym(killClient, "XKillClient");
    sym(internAtom, "XInternAtom");
    sym(sendEvent, "XSendEvent");
    sym(sync, "XSync");
    sym(closeDisplay, "XCloseDisplay");
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    sym(setErrorHandler, "XSetErrorHandler");
    // A window that goes while it is looked at (the program's, as it closes) is no error here;
    // Xlib's own handler would end the process.
    if (setErrorHandler) setErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ok = setErrorHandler && openDisplay && rootWindow && queryTree && fetchName && xfree && killClient && internAtom && sendEvent &&
         sync && closeDisplay;
  }
  bool ok = false;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XDefaultRootWindow) rootWindow = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFetchName) fetchName = nullptr;
  decltype(&XFree) xfree = nullptr;
  decltype(&XKillClient) killClient = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
};

const Xlib& xlib() {
  static const Xlib x;
  return x;
}

// Does `act` to every top-level window titled `title` on the display; whether there was one.
bool forWindowsTitled(const VirtualDisplay& x, const std::string& title,
                      const std::function<void(const Xlib&, ::Display*, ::Window)>& act) {
  const Xlib& X = xlib();
  if (!X.ok) return false;
  setenv("XAUTHORITY", x.authPath().c_str(), 1);
  ::Display* d = X.openDisplay(x.name().c_str());
  unsetenv("XAUTHORITY");
  if (!d) return false;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (X.queryTree(d, X.rootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (X.fetchName(d, children[i], &name) && name) {
        if (title == name) {
          act(X, d, children[i]);
          found = true;
        }
        X.xfree(name);
      }
    }
    if (children) X.xfree(children);
  }
  X.sync(d, False);
  X.closeDisplay(d);
  return found;
}

}  // namespace

bool windowShown(const VirtualDisplay& x, const std::string& title) {
  return forWindowsTitled(x, title, [](const Xlib&, ::Display*, ::Window) {});
}

bool killClientOf(const VirtualDisplay& x, const std::string& title) {
  return forWindowsTitled(x, title, [](const Xlib& X, ::Display* d, ::Window w) { X.killClient(d, w); });
}

bool askToClose(const VirtualDisplay& x, const std::string& title) {
  return forWindowsTitled(x, title, [](const Xlib& X, ::Display* d, ::Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = X.internAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(X.internAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    X.sendEvent(d, w, False, NoEventMask, &ev);
  });
}

}  // namespace test
