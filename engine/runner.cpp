#include "runner.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {

namespace fs = std::filesystem;

namespace {

bool toNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}

std::string defaultDocuments() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/picturebook";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/picturebook";
  return "picturebook-documents";
}

std::string defaultResources() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p : {exe.parent_path().parent_path() / "resources", exe.parent_path() / "resources"})
      if (fs::is_directory(p, ec)) return p.string();
  }
  return "resources";
}

}  // namespace

std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& args, std::string& error) {
  RunOptions o;
  o.engine.headless = false;
  o.engine.documents = defaultDocuments();
  o.engine.resources = defaultResources();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--headless") {
      o.engine.headless = true;
    } else if (a == "--script" || a == "--trace" || a == "--model" || a == "--screen" || a == "--documents" ||
               a == "--resources" || a == "--seed" || a == "--monkey") {
      auto v = value();
      if (!v) return std::nullopt;
      if (a == "--script") o.script = *v;
      if (a == "--trace") o.trace = *v;
      if (a == "--model") o.engine.device.model = *v;
      if (a == "--documents") o.engine.documents = *v;
      if (a == "--resources") o.engine.resources = *v;
      if (a == "--screen") {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(v->c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
            h <= 0) {
          error = "--screen takes WIDTHxHEIGHT, e.g. 768x1024";
          return std::nullopt;
        }
        o.engine.device.pixelWidth = w;
        o.engine.device.pixelHeight = h;
      }
      if (a == "--seed") {
        double n;
        if (!toNumber(*v, n) || n < 0) {
          error = "--seed takes a whole number";
          return std::nullopt;
        }
        o.engine.seed = std::uint64_t(n);
      }
      if (a == "--monkey") {
        if (!toNumber(*v, o.monkeySeconds) || o.monkeySeconds <= 0) {
          error = "--monkey takes a number of seconds";
          return std::nullopt;
        }
      }
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if ((!o.script.empty() || o.monkeySeconds > 0) && !o.engine.headless) o.engine.headless = true;
  return o;
}

std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, std::string& error) {
  std::vector<ScriptCommand> out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    ScriptCommand c;
    c.line = lineNo;
    if (!(words >> c.verb)) continue;
    std::string w;
    while (words >> w) c.args.push_back(w);
    auto fail = [&](const std::string& why) {
      error = "script line " + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    };
    auto numbers = [&](std::size_t from, std::size_t n) {
      for (std::size_t i = from; i < from + n; ++i) {
        double d;
        if (i >= c.args.size() || !toNumber(c.args[i], d)) return false;
      }
      return true;
    };
    const std::string& v = c.verb;
    std::size_t n = c.args.size();
    if (v == "wait") {
      if (n != 1 || !numbers(0, 1)) return fail("wait takes MS");
    } else if (v == "tap") {
      if (n != 2 || !numbers(0, 2)) return fail("tap takes X Y");
    } else if (v == "drag") {
      if (n != 5 || !numbers(0, 5)) return fail("drag takes X1 Y1 X2 Y2 MS");
    } else if (v == "touch") {
      static const char* phases[] = {"began", "moved", "ended", "cancelled"};
      bool known = n == 3 && std::find(std::begin(phases), std::end(phases), c.args[0]) != std::end(phases);
      if (!known || !numbers(1, 2)) return fail("touch takes began|moved|ended|cancelled X Y");
    } else if (v == "until-scene" || v == "until-sound") {
      if (n != 2 || !numbers(1, 1)) return fail(v + " takes NAME MAX_MS");
    } else if (v == "probe") {
      if (n != 2 || !numbers(0, 2)) return fail("probe takes X Y");
    } else if (v == "screenshot") {
      if (n != 1 || c.args[0].size() < 5 || c.args[0].substr(c.args[0].size() - 4) != ".png")
        return fail("screenshot takes FILE.png");
    } else if (v == "quit") {
      if (n != 0) return fail("quit takes nothing");
    } else {
      return fail("unknown command " + v);
    }
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

// Advances event by event until `done` holds or `max` ms have passed.
bool advanceUntil(Engine& e, Ms max, const std::function<bool()>& done) {
  Ms deadline = e.now() + max;
  while (!done()) {
    if (e.now() >= deadline) return false;
    Ms step = deadline;
    if (auto next = e.loop().nextDue(); next && *next < step) step = std::max(*next, e.now());
    e.advanceTo(step);
  }
  return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int runScript(Engine& e, const std::vector<ScriptCommand>& script, std::string& error) {
  for (const ScriptCommand& c : script) {
    auto num = [&](std::size_t i) { return std::strtod(c.args[i].c_str(), nullptr); };
    const std::string& v = c.verb;
    if (v == "wait") {
      e.advance(Ms(num(0)));
    } else if (v == "tap") {
      e.tap(float(num(0)), float(num(1)));
    } else if (v == "drag") {
      float x1 = float(num(0)), y1 = float(num(1)), x2 = float(num(2)), y2 = float(num(3));
      Ms ms = std::max<Ms>(0, Ms(num(4)));
      e.input().pointerDown(x1, y1);
      const Ms step = 16;
      for (Ms t = step; t < ms; t += step) {
        e.advance(step);
        float k = float(t) / float(ms);
        e.input().pointerMove(x1 + (x2 - x1) * k, y1 + (y2 - y1) * k);
      }
      e.advance(ms % step == 0 && ms > 0 ? step : ms % step);
      e.input().pointerMove(x2, y2);
      e.input().pointerUp(x2, y2);
    } else if (v == "touch") {
      TouchPhase p = c.args[0] == "began"   ? TouchPhase::Began
                     : c.args[0] == "moved" ? TouchPhase::Moved
                     : c.args[0] == "ended" ? TouchPhase::Ended
                                            : TouchPhase::Cancelled;
      e.input().touch(p, float(num(1)), float(num(2)));
    } else if (v == "until-scene" || v == "until-sound") {
      std::size_t from = e.trace().lines().size();
      const std::string& name = c.args[0];
      bool scene = v == "until-scene";
      // A scene already shown (a switch made within the previous command) counts at once.
      bool shown = scene && (e.scenes().displayName(e.scenes().current()) == name ||
                             e.scenes().displayName(e.scenes().overlay()) == name);
      bool ok = shown || advanceUntil(e, Ms(num(1)), [&] {
        const auto& lines = e.trace().lines();
        for (std::size_t i = from; i < lines.size(); ++i) {
          const std::string& t = lines[i].text;
          if (scene && t == "scene show " + name) return true;
          if (!scene && (t.rfind("sound play ", 0) == 0 || t.rfind("sound loop ", 0) == 0) &&
              (endsWith(t, "/" + name) || endsWith(t, " " + name)))
            return true;
        }
        return false;
      });
      if (!ok) {
        error = "script line " + std::to_string(c.line) + ": " + v + " " + name + " did not happen within " +
                c.args[1] + " ms";
        return 1;
      }
    } else if (v == "probe") {
      std::string line = "probe " + c.args[0] + " " + c.args[1];
      auto items = e.probe(float(num(0)), float(num(1)));
      if (items.empty()) line += " -";
      for (std::size_t i = 0; i < items.size(); ++i) line += (i ? " > " : " ") + items[i];
      e.trace().add(e.now(), line);
    } else if (v == "screenshot") {
      if (!e.screenshot(c.args[0])) {
        error = "script line " + std::to_string(c.line) + ": cannot write " + c.args[0];
        return 1;
      }
    } else if (v == "quit") {
      return 0;
    }
  }
  return 0;
}

int runMonkey(Engine& e, double seconds, std::uint64_t seed, std::string& error) {
  Random rnd(seed ^ 0x6d6f6e6b6579ULL);
  const StageMetrics& s = e.stage();
  Ms end = e.now() + Ms(seconds * 1000);
  int errorsBefore = e.trace().errors();
  auto randomPoint = [&] {
    float x = (s.W - s.BW) / 2 + float(rnd.between(0, 10000)) / 10000.f * s.BW;
    float y = (s.H - s.BH) / 2 + float(rnd.between(0, 10000)) / 10000.f * s.BH;
    return Point{x, y};
  };
  while (e.now() < end) {
    int what = rnd.between(1, 10);
    Point p = randomPoint();
    if (what <= 6) {
      e.tap(p.x, p.y);
    } else if (what <= 8) {
      Point q = randomPoint();
      e.input().pointerDown(p.x, p.y);
      int steps = rnd.between(2, 20);
      for (int i = 1; i <= steps; ++i) {
        e.advance(16);
        float k = float(i) / float(steps);
        e.input().pointerMove(p.x + (q.x - p.x) * k, p.y + (q.y - p.y) * k);
      }
      e.input().pointerUp(q.x, q.y);
    } else if (what == 9) {
      e.input().touch(TouchPhase::Began, p.x, p.y);
      e.advance(rnd.between(0, 200));
      e.input().touch(rnd.between(0, 1) ? TouchPhase::Ended : TouchPhase::Cancelled, p.x, p.y);
    } else {
      e.advance(rnd.between(500, 5000));
    }
    e.advance(rnd.between(10, 1500));
    if (e.trace().errors() > errorsBefore) {
      for (const auto& l : e.trace().lines())
        if (l.text.rfind("error ", 0) == 0) error = "monkey: " + std::to_string(l.time) + " " + l.text;
      return 1;
    }
  }
  return 0;
}

int runProgram(int argc, char** argv, const std::function<void(Engine&)>& startApp) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opts = parseRunOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "picturebook: %s\n", error.c_str());
    return 2;
  }
  std::optional<std::vector<ScriptCommand>> script;
  if (!opts->script.empty()) {
    std::ifstream in(opts->script);
    if (!in) {
      std::fprintf(stderr, "picturebook: cannot read script %s\n", opts->script.c_str());
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    script = parseScript(ss.str(), error);
    if (!script) {
      std::fprintf(stderr, "picturebook: %s\n", error.c_str());
      return 2;
    }
  }
  std::FILE* traceFile = nullptr;
  if (opts->trace == "-") {
    opts->engine.traceSink = stdout;
  } else if (!opts->trace.empty()) {
    traceFile = std::fopen(opts->trace.c_str(), "w");
    if (!traceFile) {
      std::fprintf(stderr, "picturebook: cannot write trace %s\n", opts->trace.c_str());
      return 2;
    }
    opts->engine.traceSink = traceFile;
  }
  int rc = 0;
  {
    Engine engine(opts->engine);
    startApp(engine);
    if (script) {
      rc = runScript(engine, *script, error);
    } else if (opts->monkeySeconds > 0) {
      rc = runMonkey(engine, opts->monkeySeconds, opts->engine.seed, error);
    } else if (!opts->engine.headless) {
      rc = engine.runWindow();
    }
    if (rc != 0 && !error.empty()) std::fprintf(stderr, "picturebook: %s\n", error.c_str());
  }
  if (traceFile) std::fclose(traceFile);
  return rc;
}

}  // namespace eng
