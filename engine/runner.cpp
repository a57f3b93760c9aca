/*
 * Turns the command line and an optional script file into one run of the engine, and gives the
 * process its exit code. One table of rows holds the options and script commands with their usage
 * text, argument checks and actions, so that parsing, messages and help read the same data.
 * Control passes from the options to the whole script, then to the log files, and only then is the
 * engine built, inside which a script, the monkey or the window loop runs. A script's arguments
 * are checked while it is parsed, so the actions index and convert them without testing again. The
 * engine holds the clock and the quit request that the running loops share.
 */
#include "runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef PB_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace eng {

namespace fs = std::filesystem;

namespace {

// Only the characters of a decimal number; strtod alone would also take "inf", "nan" and hex.
bool decimalText(const std::string& s) {
  // The look at front() below needs at least one character.
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
      return false;
  // Turns away a text such as "e5"; one such as "+-3" still passes and is left to parseReal.
  return std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' || s.front() == '+' ||
         s.front() == '.';
}

// strtod has to use up the whole text: "1-2" has only allowed characters, but strtod stops at the
// '-', so it is refused. "1e999" is refused by ERANGE. `out` is written only on success.
bool parseReal(const std::string& s, double& out) {
  if (!decimalText(s)) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (!end || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

// `field` picks the string of the options that the row writes to. For an empty value the row
// returns false and leaves the options as they were, and parseRunOptions then reports `bad`.
OptionRow nonEmptyOption(const std::string& name, const std::string& value, const std::string& bad,
                         std::function<std::string&(RunOptions&)> field) {
  return {name, value, bad, [field](const std::string& v, RunOptions& o) {
            if (v.empty()) return false;
            field(o) = v;
            return true;
          }};
}

// A decimal number of at most kMaxCoordinate in size, either sign; `out` keeps its value on
// failure.
bool parseNumber(const std::string& s, double& out) {
  double v;
  if (!parseReal(s, v) || std::fabs(v) > kMaxCoordinate) return false;
  out = v;
  return true;
}

// Digits only, so a sign, a space or a point is refused before from_chars sees it. A number too
// large for 64 bits, such as 18446744073709551616, comes back as an error instead of wrapping
// round.
bool parseWhole(const std::string& s, std::uint64_t& out) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

// The limit is compared while the value is still unsigned 64-bit, before the conversion to Ms, so
// a huge number cannot turn into a small or negative time.
bool parseTime(const std::string& s, Ms& out) {
  std::uint64_t v;
  if (!parseWhole(s, v) || v > std::uint64_t(kMaxRunTime)) return false;
  out = Ms(v);
  return true;
}

// True when the `n` arguments from `from` on are there and are numbers; arguments after them are
// not looked at, so a caller that wants an exact count tests the size itself.
bool numbersAt(const std::vector<std::string>& args, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i < from + n; ++i) {
    double d;
    if (i >= args.size() || !parseNumber(args[i], d)) return false;
  }
  return true;
}

bool wholeAt(const std::vector<std::string>& args, std::size_t i, std::uint64_t max) {
  std::uint64_t v;
  return i < args.size() && parseWhole(args[i], v) && v <= max;
}

bool timeAt(const std::vector<std::string>& args, std::size_t i) {
  Ms t;
  return i < args.size() && parseTime(args[i], t);
}

// Meant for arguments the command's check has passed: a text that is no number gives 0 without a
// word, and an index past the end throws from at().
double ScriptCommand::number(std::size_t i) const {
  double v = 0;
  parseNumber(args.at(i), v);
  return v;
}

Ms ScriptCommand::time(std::size_t i) const {
  Ms v = 0;
  parseTime(args.at(i), v);
  return v;
}

// Moves the clock from one due time to the next until `done` holds. `done` is asked before the
// deadline is looked at, so what becomes true exactly at the deadline still counts. False means
// the time ran out or a quit was requested.
bool advanceUntil(Engine& e, Ms max, const std::function<bool()>& done) {
  Ms deadline = e.now() + max;
  while (!done()) {
    // A stopped run's clock moves no further.
    if (e.now() >= deadline || e.quitRequested()) return false;
    // With nothing due the step goes straight to the deadline. At time 1000 with `max` 500 and
    // something due at 1200, the first step ends at 1200 and the next is worked out from there.
    // Something overdue gives a step to the present time, not to an earlier one.
    Ms step = deadline;
    if (auto next = e.loop().nextDue(); next && *next < step) step = std::max(*next, e.now());
    e.advanceTo(step, done);
  }
  return true;
}

namespace {

// A variable that is set but empty counts as unset; without it the path would start at the root.
// The last resort is a folder relative to the working directory.
std::string defaultDocuments() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/picturebook";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/picturebook";
  return "picturebook-documents";
}

// For a program at /opt/app/bin/x this tries /opt/app/resources, then /opt/app/bin/resources. When
// the link cannot be read or neither is a folder, the result is relative to the working directory.
// The error_code overloads keep a failed lookup from throwing.
std::string defaultResources() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p : {exe.parent_path().parent_path() / "resources", exe.parent_path() / "resources"})
      if (fs::is_directory(p, ec)) return p.string();
  }
  return "resources";
}

constexpr int kMaxScreenSide = 16384;

// The size test comes first because compare throws for a start past the end, which the subtraction
// would give for a tail longer than the text.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A text option: stores its value as given.
OptionRow textOption(const std::string& name, const std::string& value,
                     std::function<std::string&(RunOptions&)> field) {
  // An empty value is stored like any other; for --script, --trace and --frame-log runProgram then
  // acts as if the option had not been given.
  return {name, value, "", [field](const std::string& v, RunOptions& o) {
            field(o) = v;
            return true;
          }};
}

// A folder option: any path but an empty one, which would put the files at the root.
OptionRow folderOption(const std::string& name, std::function<std::string&(RunOptions&)> field) {
  return nonEmptyOption(name, "DIR", name + " takes a folder; an empty path is not one", std::move(field));
}

// A row whose value text is empty is a flag: the parser takes no further argument for it and calls
// its action with an empty string.
void addPlatformOptions(CommandTable& t) {
  for (const char* name : {"--help", "-h"})
    t.option({name, "", "", [](const std::string&, RunOptions& o) {
                o.help = true;
                return true;
              }});
  t.option({"--headless", "", "", [](const std::string&, RunOptions& o) {
              o.engine.headless = true;
              return true;
            }});
  t.option(textOption("--script", "FILE", [](RunOptions& o) -> std::string& { return o.script; }));
  t.option(textOption("--trace", "FILE|-", [](RunOptions& o) -> std::string& { return o.trace; }));
  t.option(textOption("--frame-log", "FILE", [](RunOptions& o) -> std::string& { return o.frameLog; }));
  t.option(textOption("--model", "NAME", [](RunOptions& o) -> std::string& { return o.engine.device.model; }));
  t.option({"--screen", "WIDTHxHEIGHT", "--screen takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxScreenSide) + ", e.g. 768x1024",
            [](const std::string& v, RunOptions& o) {
              // Splits at the first x: "768x" leaves an empty height and "1x2x3" the height "2x3",
              // and parseWhole refuses both. Width and height are stored only after both have
              // passed, so a bad value changes neither.
              std::size_t x = v.find_first_of("xX");
              std::uint64_t w = 0, h = 0;
              if (x == std::string::npos || !parseWhole(v.substr(0, x), w) || !parseWhole(v.substr(x + 1), h) ||
                  w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
                return false;
              o.engine.device.pixelWidth = int(w);
              o.engine.device.pixelHeight = int(h);
              return true;
            }});
  t.option(folderOption("--documents", [](RunOptions& o) -> std::string& { return o.engine.documents; }));
  t.option(folderOption("--resources", [](RunOptions& o) -> std::string& { return o.engine.resources; }));
  t.option({"--seed", "N", "--seed takes a whole number from 0 to 18446744073709551615",
            [](const std::string& v, RunOptions& o) { return parseWhole(v, o.engine.seed); }});
  t.option({"--monkey", "SECONDS",
            "--monkey takes a number of seconds from 0.001 to " + std::to_string(kMaxRunTime / 1000) +
                " (it runs whole milliseconds of virtual time)",
            [](const std::string& v, RunOptions& o) {
              // monkeyTime decides here as it does in runMonkey, so the two agree on the limits:
              // 0.0004 rounds to 0 ms and is refused.
              double s;
              if (!parseReal(v, s) || !monkeyTime(s)) return false;
              o.monkeySeconds = s;
              return true;
            }});
}

// The usage of a command without arguments ("quit takes nothing").
const std::string kNoArguments = "nothing";

// A check for commands whose arguments are exactly `n` numbers.
std::function<bool(const std::vector<std::string>&)> numbers(std::size_t n) {
  return [n](const std::vector<std::string>& a) { return a.size() == n && numbersAt(a, 0, n); };
}

// Passes time until a trace line added after the command began matches, for at most the time in
// the command's second argument. `from` is an index into the trace, so the trace must not be
// cleared while this waits; runScript clears it only between commands.
Step untilTrace(Engine& e, const ScriptCommand& c, std::string& error,
                const std::function<bool(const std::string& line)>& match) {
  std::size_t from = e.trace().lines().size();  // lines before it are looked at once
  bool ok = advanceUntil(e, c.time(1), [&] {
    const auto& lines = e.trace().lines();
    for (; from < lines.size(); ++from)
      if (match(lines[from].text)) return true;
    return false;
  });
  // A quit also ends the wait without a match and gives Fail here, but runScript looks at the quit
  // request first and does not report it.
  if (ok) return Step::Next;
  error = c.verb + " " + c.args[0] + " did not happen within " + c.args[1] + " ms";
  return Step::Fail;
}

// In each row the check comes before the action. An action relies on its check for the number of
// arguments and their form, so a change to one needs the same change in the other.
void addInputCommands(CommandTable& t) {
  auto nameAndTime = [](const std::vector<std::string>& a) { return a.size() == 2 && timeAt(a, 1); };
  t.command({"wait", "MS", [](const std::vector<std::string>& a) { return a.size() == 1 && timeAt(a, 0); },
             [](Engine& e, const ScriptCommand& c, std::string&) {
               e.advance(c.time(0));
               return Step::Next;
             }});
  t.command({"tap", "X Y", numbers(2), [](Engine& e, const ScriptCommand& c, std::string&) {
               e.tap(float(c.number(0)), float(c.number(1)));
               return Step::Next;
             }});
  // The finger goes down at once, then moves in a straight line every 16 ms of engine time, so
  // what is due between two moves runs as it would under a real finger.
  t.command({"drag", "X1 Y1 X2 Y2 MS",
             [](const std::vector<std::string>& a) { return a.size() == 5 && numbersAt(a, 0, 4) && timeAt(a, 4); },
             [](Engine& e, const ScriptCommand& c, std::string&) {
               float x1 = float(c.number(0)), y1 = float(c.number(1)), x2 = float(c.number(2)),
                     y2 = float(c.number(3));
               Ms ms = c.time(4);
               e.input().pointerDown(x1, y1);
               const Ms step = 16;
               // A stop on the way lifts no finger: no input follows it.
               for (Ms at = step; at < ms; at += step) {
                 e.advance(step);
                 if (e.quitRequested()) return Step::Quit;
                 float k = float(at) / float(ms);
                 e.input().pointerMove(x1 + (x2 - x1) * k, y1 + (y2 - y1) * k);
               }
               // Passes what is left of the time, so that the drag takes exactly `ms`. For 40 ms
               // the loop moved at 16 and 32 and 8 remain; for 32 it moved only at 16, and a whole
               // step remains although the remainder is 0; for 0 no time passes.
               e.advance(ms % step == 0 && ms > 0 ? step : ms % step);
               if (e.quitRequested()) return Step::Quit;
               e.input().pointerMove(x2, y2);
               e.input().pointerUp(x2, y2);
               return Step::Next;
             }});
  // Static because the rows outlive this function and phaseOf hands out pointers into the array.
  static const std::pair<const char*, TouchPhase> phases[] = {{"began", TouchPhase::Began},
                                                              {"moved", TouchPhase::Moved},
                                                              {"ended", TouchPhase::Ended},
                                                              {"cancelled", TouchPhase::Cancelled}};
  // Null for an unknown word. The check of "touch" tests for that, which lets its action
  // dereference the result.
  auto phaseOf = [](const std::string& word) -> const TouchPhase* {
    for (const auto& p : phases)
      if (word == p.first) return &p.second;
    return nullptr;
  };
  t.command({"touch", "began|moved|ended|cancelled X Y",
             [phaseOf](const std::vector<std::string>& a) {
               return a.size() == 3 && phaseOf(a[0]) && numbersAt(a, 1, 2);
             },
             [phaseOf](Engine& e, const ScriptCommand& c, std::string&) {
               e.input().touch(*phaseOf(c.args[0]), float(c.number(1)), float(c.number(2)));
               return Step::Next;
             }});
  t.command({"until-scene", "NAME MAX_MS", nameAndTime, [](Engine& e, const ScriptCommand& c, std::string& error) {
               // The scene shown already (a switch made within the previous command) counts at once.
               const std::string& name = c.args[0];
               // An overlay counts as well as the current scene. The wait below only sees lines
               // still to come and would miss a scene that is already up.
               if (e.scenes().displayName(e.scenes().current()) == name ||
                   e.scenes().displayName(e.scenes().overlay()) == name)
                 return Step::Next;
               return untilTrace(e, c, error, [&](const std::string& line) { return line == "scene show " + name; });
             }});
  t.command({"until-sound", "PATH MAX_MS", nameAndTime, [](Engine& e, const ScriptCommand& c, std::string& error) {
               // The sound's whole path, or its end from a '/': "click.mp3" for sounds/sfx/click.mp3.
               const std::string& path = c.args[0];
               // The '/' or space put before the path makes the match begin at a whole part of it:
               // "lick.mp3" does not match a line ending in "/click.mp3". The match depends on the
               // exact wording of the trace's sound lines.
               return untilTrace(e, c, error, [&](const std::string& line) {
                 return (line.rfind("sound play ", 0) == 0 || line.rfind("sound loop ", 0) == 0) &&
                        (endsWith(line, "/" + path) || endsWith(line, " " + path));
               });
             }});
  // Five characters at least, so that ".png" alone, a name with nothing before its ending, is
  // refused.
  t.command({"screenshot", "FILE.png",
             [](const std::vector<std::string>& a) { return a.size() == 1 && a[0].size() >= 5 && endsWith(a[0], ".png"); },
             [](Engine& e, const ScriptCommand& c, std::string& error) {
               std::string why;
               if (e.screenshot(c.args[0], &why)) return Step::Next;
               error = "cannot write " + c.args[0] + ": " + why;
               return Step::Fail;
             }});
  t.command({"quit", kNoArguments, [](const std::vector<std::string>& a) { return a.empty(); },
             [](Engine& e, const ScriptCommand&, std::string&) {
               e.requestQuit();  // the run ends here: no monkey follows
               return Step::Quit;
             }});
}

// probe X Y: traces every shown object at that content point, topmost first, or "-".
void addPictureCommands(CommandTable& t) {
  t.command({"probe", "X Y", numbers(2), [](Engine& e, const ScriptCommand& c, std::string&) {
               // The coordinates are repeated as the script wrote them, not as converted. Two
               // objects a and b give "probe 10 20 a > b".
               std::string line = "probe " + c.args[0] + " " + c.args[1];
               auto items = e.probe(float(c.number(0)), float(c.number(1)));
               if (items.empty()) line += " -";
               for (std::size_t i = 0; i < items.size(); ++i) line += (i ? " > " : " ") + items[i];
               e.trace().add(e.now(), line);
               return Step::Next;
             }});
}

// Names must match exactly, so "--seed=5" is unknown while "--seed 5" works. The pointer stays
// valid because the table is static and const.
const OptionRow* findOption(const std::string& name) {
  for (const OptionRow& r : commandTable().options)
    if (r.name == name) return &r;
  return nullptr;
}

const CommandRow* findCommand(const std::string& verb) {
  for (const CommandRow& r : commandTable().commands)
    if (r.verb == verb) return &r;
  return nullptr;
}

// The times a script takes, as its messages and --help give them.
std::string timeRange() { return "from 0 to " + std::to_string(kMaxRunTime) + " ms (one week)"; }

// What a malformed line is told: the command's arguments and, when it takes a time, their range.
std::string usageOf(const CommandRow& row) {
  // A word of the usage text that is "MS" or ends in "_MS" marks a time, as in "NAME MAX_MS"; a
  // new command that takes a time gets the range in its message only if its usage is written that
  // way.
  std::string out = row.verb + " takes " + row.usage;
  std::istringstream words(row.usage);
  for (std::string w; words >> w;)
    if (w == "MS" || endsWith(w, "_MS")) return out + "; times run " + timeRange();
  return out;
}

}  // namespace

// Built on the first call and unchanged afterwards; rows are listed in help in the order they were
// added. None of the functions that fill it may call commandTable(), as the static is still being
// initialised then.
const CommandTable& commandTable() {
  static const CommandTable table = [] {
    CommandTable t;
    addPlatformOptions(t);
    addInputCommands(t);
    addPictureCommands(t);
    addServiceCommands(t);
    return t;
  }();
  return table;
}

// Options and commands are printed from the rows the parsers use, so a new row shows up here by
// itself. The sentences on how options combine are written by hand and must follow
// parseRunOptions.
std::string helpText() {
  const CommandTable& t = commandTable();
  std::string out = "usage: picturebook [OPTION]...\n"
                    "Runs the app in a window, or headless in virtual time.\n\nOptions:\n";
  for (const OptionRow& r : t.options) out += "  " + r.name + (r.value.empty() ? "" : " " + r.value) + "\n";
  out += "--monkey runs headless, as --headless does; --frame-log is for windowed runs only.\n";
  out += "\nScript commands (--script FILE: one a line, '#' starts a comment; coordinates in content units,\n"
         "times " + timeRange() + "):\n";
  for (const CommandRow& r : t.commands) out += "  " + r.verb + (r.usage == kNoArguments ? "" : " " + r.usage) + "\n";
  return out;
}

// Starts from the defaults and applies the arguments from left to right, so of an option given
// twice the later value stands. The first bad argument ends the parse with a message in `error`.
std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& args, std::string& error) {
  RunOptions o;
  o.engine.headless = false;
  o.engine.documents = defaultDocuments();
  o.engine.resources = defaultResources();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const OptionRow* row = findOption(a);
    if (!row) {
      error = "unknown option " + a;
      return std::nullopt;
    }
    std::string value;
    // The next argument is taken as the value whatever it looks like: "--script --trace" names a
    // script file called "--trace".
    if (!row->value.empty()) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!row->apply(value, o)) {
      error = row->bad.empty() ? a + " cannot take " + value : row->bad;
      return std::nullopt;
    }
    // Help ends the parse at once: a mistake before it is still reported, one after it is not
    // seen.
    if (o.help) return o;
  }
  // A script runs in a window, in real time, unless --headless is given; the monkey never does,
  // nor a script it follows.
  if (o.monkeySeconds > 0) o.engine.headless = true;
  // Has to follow the monkey's switch to headless, or --monkey with --frame-log would get through.
  // Both wait for the end of the loop because options may come in any order.
  if (o.engine.headless && !o.frameLog.empty()) {
    error = "--frame-log is for windowed runs: a headless run (--headless, --monkey) presents no frames";
    return std::nullopt;
  }
  return o;
}

// Checks the entire script before any of it runs, so a mistake in the last line is reported before
// the first command has had an effect.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, std::string& error) {
  std::vector<ScriptCommand> out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // The '#' cuts the line wherever it stands, even inside a word, and arguments are split at
    // white space; an argument can therefore hold neither.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    ScriptCommand c;
    c.line = lineNo;
    // Blank lines and pure comments give no command but have been counted, so the numbers in
    // messages match the file.
    if (!(words >> c.verb)) continue;
    std::string w;
    while (words >> w) c.args.push_back(w);
    const CommandRow* row = findCommand(c.verb);
    if (!row || !row->check(c.args)) {
      error = "script line " + std::to_string(lineNo) + ": " +
              (row ? usageOf(*row) : "unknown command " + c.verb);
      return std::nullopt;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Gives 0 when the script has run through or a quit ended it, and 1 with the line number in
// `error` when a command failed.
int runScript(Engine& e, const std::vector<ScriptCommand>& script, std::string& error) {
  for (const ScriptCommand& c : script) {
    if (e.quitRequested()) return 0;
    const CommandRow* row = findCommand(c.verb);
    if (!row) continue;  // parseScript lets no unknown verb through
    std::string why;
    // Lines already written to a sink need not be kept once the command that watches them is done.
    if (e.options().traceSink) e.trace().clear();
    Step s = row->run(e, c, why);
    // Stands before the test for Fail: a wait cut short by a quit reports failure, yet the run
    // ended as asked.
    if (s == Step::Quit || e.quitRequested()) return 0;
    if (s == Step::Fail) {
      error = "script line " + std::to_string(c.line) + ": " + why;
      return 1;
    }
  }
  return 0;
}

// Rounds to whole milliseconds: 0.0126 s becomes 13 ms. The range is tested while the value is
// still a double, because converting one that does not fit the integer type is undefined.
std::optional<Ms> monkeyTime(double seconds) {
  const double ms = std::round(seconds * 1000);
  if (!(ms >= 1 && ms <= double(kMaxRunTime))) return std::nullopt;  // nan fails both
  return Ms(ms);
}

// Plays random input until the time is over, a quit is requested or the trace holds an error line;
// only the last of these, or a bad length, gives 1. Every choice comes from one generator, so an
// added or reordered draw changes what a given seed plays from there on.
int runMonkey(Engine& e, double seconds, std::uint64_t seed, std::string& error) {
  const std::optional<Ms> length = monkeyTime(seconds);
  if (!length) {
    error = "monkey: the run time must be from 0.001 to " + std::to_string(kMaxRunTime / 1000) + " seconds";
    return 1;
  }
  Random rnd(seed ^ 0x6d6f6e6b6579ULL);
  const StageMetrics& s = e.stage();
  // A rectangle of s.BW by s.BH centred in s.W by s.H: with s.W 1000 and s.BW 800 it starts at x =
  // 100.
  const Rect screen{(s.W - s.BW) / 2, (s.H - s.BH) / 2, s.BW, s.BH};
  const Ms end = e.now() + *length;
  // Any error line since the engine was built fails the run, those of start-up included.
  auto failed = [&] {
    const std::optional<TraceLine>& first = e.trace().firstError();
    if (!first) return false;
    error = "monkey: " + std::to_string(first->time) + " " + first->text;
    if (e.trace().errors() > 1) error += " (the first of " + std::to_string(e.trace().errors()) + " error lines)";
    return true;
  };
  auto unit = [&] { return float(rnd.between(0, 10000)) / 10000.f; };
  auto within = [&](const Rect& r, float margin) {
    // `margin` is the share left out at each side: 0.25 on a box from x 100 to 300 gives points
    // from 150 to 250. The braces fix the order of the two draws, x before y, which a repeatable
    // run needs.
    return Point{r.x + r.width * (margin + (1 - 2 * margin) * unit()), r.y + r.height * (margin + (1 - 2 * margin) * unit())};
  };
  // Half the time a point on a shown object that takes that kind of input (the middle half of its
  // box, cut to the screen), otherwise, or when there is none, anywhere on the screen.
  auto somewhere = [&](bool touch) {
    if (rnd.between(0, 1)) {
      // Collected anew for each point, since the input before it may have changed what is shown.
      std::vector<Rect> boxes;
      for (const InputTarget& t : e.display().inputTargets()) {
        if (!(touch ? t.touches : t.taps)) continue;
        const float l = std::max(t.bounds.x, screen.x), top = std::max(t.bounds.y, screen.y);
        const float r = std::min(t.bounds.right(), screen.right()), b = std::min(t.bounds.bottom(), screen.bottom());
        // A box that lies off the screen, or only touches its edge, has no area left after the cut
        // and is dropped.
        if (r > l && b > top) boxes.push_back(Rect{l, top, r - l, b - top});
      }
      if (!boxes.empty()) return within(boxes[std::size_t(rnd.between(0, int(boxes.size()) - 1))], 0.25f);
    }
    return within(screen, 0);
  };
  auto rest = [&](Ms ms) {  // never past the end
    if (e.now() < end) e.advanceTo(std::min(e.now() + ms, end));
  };
  if (failed()) return 1;
  // The clock is compared with `end` only between actions. A drag begun just before it still runs
  // its course, at most 20 steps of 16 ms, or 320 ms.
  while (e.now() < end && !e.quitRequested()) {
    if (e.options().traceSink) e.trace().clear();  // written already; the errors are counted
    // Of the ten values six tap, two drag, one sends a touch that ends or is cancelled where it
    // began, and one only waits.
    const int what = rnd.between(1, 10);
    if (what <= 6) {
      const Point p = somewhere(false);
      e.tap(p.x, p.y);
    } else if (what <= 8) {
      const Point p = somewhere(true), q = somewhere(rnd.between(0, 1) == 1);
      e.input().pointerDown(p.x, p.y);
      const int steps = rnd.between(2, 20);
      for (int i = 1; i <= steps; ++i) {
        e.advance(16);
        // Reaches exactly 1 on the last step, so the finger is lifted where the last move left it:
        // four steps give 0.25, 0.5, 0.75 and 1.
        const float k = float(i) / float(steps);
        e.input().pointerMove(p.x + (q.x - p.x) * k, p.y + (q.y - p.y) * k);
      }
      e.input().pointerUp(q.x, q.y);
    } else if (what == 9) {
      const Point p = somewhere(true);
      e.input().touch(TouchPhase::Began, p.x, p.y);
      e.advance(rnd.between(0, 200));
      e.input().touch(rnd.between(0, 1) ? TouchPhase::Ended : TouchPhase::Cancelled, p.x, p.y);
    } else {
      rest(rnd.between(500, 5000));
    }
    // A tap passes no time in this loop itself, so this pause is what brings the end nearer. It
    // also lets the action's effects happen before the trace is looked at for errors.
    rest(rnd.between(10, 1500));
    if (failed()) return 1;
  }
  return 0;
}

namespace {

// Ends the process with the signal that stopped the run, as if killed by it: the caller sees how
// it ended. Everything is down and written by then; the sanitizer build first checks for leaks,
// as it would at a normal exit. The engine's handler gave the signal back its default action
// when it came.
[[noreturn]] void endWithSignal(int sig) {
  // A process killed by a signal does not write out its stdio buffers, so they are emptied first.
  std::fflush(nullptr);
#ifdef PB_SANITIZE
  __lsan_do_leak_check();
#endif
  raise(sig);
  // 128 plus the signal's number is how shells report such an end, 143 for SIGTERM (15).
  std::_Exit(128 + sig);  // not reached
}

// The whole text of a script file; false with the reason when it is not a regular file of at
// most kMaxScriptBytes. Nothing else is read from: a device or a pipe could give bytes without
// end, or none for ever.
bool readScriptFile(const std::string& path, std::string& text, std::string& why) {
  const std::string tooLarge = "it is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
  // True when the file is refused, with the reason in `why`. Used on the result of stat and again
  // on that of fstat, so both apply the same rules.
  auto refuse = [&](const struct stat& st) {
    if (S_ISDIR(st.st_mode)) why = "it is a folder";
    else if (!S_ISREG(st.st_mode)) why = "it is not a regular file";
    else if (st.st_size > kMaxScriptBytes) why = tooLarge;
    else return false;
    return true;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = errno == ENOENT ? "no such file" : std::strerror(errno);
    return false;
  }
  if (refuse(st)) return false;
  // Opened without waiting, and looked at again: what was stat'ed may have been replaced since.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) why = std::strerror(errno);
  else if (refuse(st)) ok = false;
  // One byte more than allowed tells a file that grew meanwhile.
  std::string buf(std::size_t(kMaxScriptBytes) + 1, '\0');
  std::size_t got = 0;
  // A read may give less than was asked for, so it goes on until the file ends or the buffer is
  // full. One interrupted by a signal is tried again.
  while (ok && got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  if (ok && got > std::size_t(kMaxScriptBytes)) {
    why = tooLarge;
    ok = false;
  }
  if (!ok) return false;
  buf.resize(got);
  text = std::move(buf);
  return true;
}

}  // namespace

// Gives 2 when the options, the script or a log file cannot be used, before any engine exists; 1
// when the run or its trace failed; 0 otherwise. A run stopped by a signal does not return from
// here.
int runProgram(int argc, char** argv, const std::function<void(Engine&)>& startApp) {
  // Needs argc to be at least 1, as the program's name is skipped.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opts = parseRunOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "picturebook: %s\n", error.c_str());
    return 2;
  }
  if (opts->help) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }
  std::optional<std::vector<ScriptCommand>> script;
  if (!opts->script.empty()) {
    std::string text;
    if (!readScriptFile(opts->script, text, error)) {
      std::fprintf(stderr, "picturebook: cannot read script %s: %s\n", opts->script.c_str(), error.c_str());
      return 2;
    }
    script = parseScript(text, error);
    if (!script) {
      std::fprintf(stderr, "picturebook: %s\n", error.c_str());
      return 2;
    }
  }
  // Opened only after the script has been parsed: "w" empties the file, and a malformed script
  // thus leaves an earlier trace as it was.
  std::FILE* traceFile = nullptr;
  if (opts->trace == "-") {
    // traceFile stays null here, so standard output is not closed at the end.
    opts->engine.traceSink = stdout;
  } else if (!opts->trace.empty()) {
    traceFile = std::fopen(opts->trace.c_str(), "w");
    if (!traceFile) {
      std::fprintf(stderr, "picturebook: cannot write trace %s: %s\n", opts->trace.c_str(), std::strerror(errno));
      return 2;
    }
    opts->engine.traceSink = traceFile;
  }
  std::FILE* frameLog = nullptr;
  if (!opts->frameLog.empty()) {
    frameLog = std::fopen(opts->frameLog.c_str(), "w");
    if (!frameLog) {
      std::fprintf(stderr, "picturebook: cannot write frame log %s: %s\n", opts->frameLog.c_str(), std::strerror(errno));
      if (traceFile) std::fclose(traceFile);
      return 2;
    }
    opts->engine.frameLog = frameLog;
  }
  {
    // Failing to make the folder is only a warning; the run goes on.
    std::error_code ec;
    fs::create_directories(opts->engine.documents, ec);
    if (ec || !fs::is_directory(opts->engine.documents, ec))
      std::fprintf(stderr, "picturebook: cannot make the documents folder %s (%s); nothing will be saved\n",
                   opts->engine.documents.c_str(), ec ? ec.message().c_str() : "something else is in the way");
  }
  int rc = 0;
  int traceError = 0;
  {
    // The inner block ends the engine before the files are closed, because it holds pointers to
    // both of them.
    Engine engine(opts->engine);
    startApp(engine);
    if (script) {
      if (!opts->engine.headless && !engine.openWindow()) {
        rc = 1;
      } else {
        rc = runScript(engine, *script, error);
        engine.closeWindow();
        if (engine.displayLost() && rc == 0) rc = 1;
      }
    }
    // The window loop runs only with neither script nor monkey. With --headless and neither of
    // them, the run is over once startApp returns.
    if (opts->monkeySeconds > 0) {
      // After a script, from where it ended; a script that failed or quit ends the run.
      if (rc == 0 && !engine.quitRequested()) rc = runMonkey(engine, opts->monkeySeconds, opts->engine.seed, error);
    } else if (!script && !opts->engine.headless) {
      rc = engine.runWindow();
    }
    if (rc != 0 && !error.empty()) std::fprintf(stderr, "picturebook: %s\n", error.c_str());
    // Read while the engine still exists. An error found here is kept over one from closing the
    // file, which is where text still buffered gets written.
    traceError = engine.trace().sinkError();
  }
  // A trace that did not reach its file is a failed run: whoever reads it would miss lines.
  if (traceFile && std::fclose(traceFile) != 0 && !traceError) traceError = errno ? errno : EIO;
  if (traceError) {
    std::fprintf(stderr, "picturebook: cannot write trace %s: %s\n",
                 opts->trace == "-" ? "to standard output" : opts->trace.c_str(), std::strerror(traceError));
    // A run that failed already keeps its own code.
    if (rc == 0) rc = 1;
  }
  if (frameLog) std::fclose(frameLog);
  // Comes last, after the engine is gone and the files are closed, since it does not return and
  // `rc` is dropped.
  if (int sig = Engine::stopSignal()) endWithSignal(sig);
  return rc;
}

}  // namespace eng
