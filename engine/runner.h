// The program's platform options, the headless script runner and the monkey.
//
// Options: --help (-h), --headless, --script FILE, --trace FILE|-, --frame-log FILE, --model NAME,
// --screen WxH (upright pixels), --documents DIR, --resources DIR, --seed N, --monkey SECONDS; the
// services' --platform NAME, --store NAME, --camera granted|ask|denied|none, --share yes|no
// (services.h).
// A script runs in a window, its waits in real time, unless --headless or --monkey is given; with
// --monkey the monkey starts where the script ends. --frame-log is for windowed runs only.
//
// Script commands, one a line, '#' starts a comment:
//   wait MS | tap X Y | drag X1 Y1 X2 Y2 MS | touch began|moved|ended|cancelled X Y
//   until-scene NAME MAX_MS | until-sound PATH MAX_MS | screenshot FILE.png | probe X Y | quit
//   alert-button N | camera granted|ask|denied|none | camera-result FILE|cancel
//
// Every option and command is one row of the command table (`commandTable()`), built in one
// place in runner.cpp: a facility adds its own rows with a function `addXxxCommands(CommandTable&)`
// called from there. The parsers and the script runner only walk the table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"

namespace eng {

struct RunOptions {
  EngineOptions engine;
  std::string script;
  std::string trace;     // "" none, "-" standard output
  std::string frameLog;  // windowed only: a line a turn that presents a frame, works or has a tap
  double monkeySeconds = 0;
  bool help = false;     // --help or -h: print helpText() and run nothing
};

// Parses the command line; on a bad option returns nullopt and sets `error`. --help (or -h)
// ends it: what follows is not read.
std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& args, std::string& error);

struct ScriptCommand {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  double number(std::size_t i) const;  // argument i read as a number (checked when parsed)
  Ms time(std::size_t i) const;        // argument i read as a time (checked when parsed)
};

// What a script command tells the runner to do next.
enum class Step { Next, Quit, Fail };

// One option: its name, the value that follows it as --help shows it ("FILE"; empty for an
// option without one), the message for a bad value, and what it sets (returning false for a bad
// value). Options without a value get "".
struct OptionRow {
  std::string name;
  std::string value;
  std::string bad;
  std::function<bool(const std::string& value, RunOptions& options)> apply;
};

// One script command: its verb, its arguments as the message for a malformed line shows them
// ("X Y" gives "tap takes X Y"), their check, and the action. An action that fails sets the
// reason in `error` (the runner adds the line) and returns Step::Fail.
struct CommandRow {
  std::string verb;
  std::string usage;
  std::function<bool(const std::vector<std::string>& args)> check;
  std::function<Step(Engine& engine, const ScriptCommand& command, std::string& error)> run;
};

struct CommandTable {
  std::vector<OptionRow> options;
  std::vector<CommandRow> commands;
  void option(OptionRow row) { options.push_back(std::move(row)); }
  void command(CommandRow row) { commands.push_back(std::move(row)); }
};

// An option whose value is any text but an empty one, which it refuses with the message `bad`.
OptionRow nonEmptyOption(const std::string& name, const std::string& value, const std::string& bad,
                         std::function<std::string&(RunOptions&)> field);

// The table of every option and script command of the program.
const CommandTable& commandTable();

// What --help prints: every option and script command of the table, in short.
std::string helpText();

// Checked numbers, the one way every option and command reads one: the whole text is the number,
// written in decimal, and it lies in the stated range; anything else (words, "inf", "nan", hex,
// numbers too large) is refused.
inline constexpr double kMaxCoordinate = 1e6;         // content units, either sign
inline constexpr Ms kMaxRunTime = 7LL * 24 * 3600 * 1000;  // a week of virtual time, in ms
// The largest script file read, in bytes; a script must be a regular file.
inline constexpr long long kMaxScriptBytes = 1 << 20;
// A finite number from -kMaxCoordinate to kMaxCoordinate.
bool parseNumber(const std::string& text, double& out);
// A whole number of milliseconds from 0 to kMaxRunTime.
bool parseTime(const std::string& text, Ms& out);
// A whole number from 0 to 2^64 - 1.
bool parseWhole(const std::string& text, std::uint64_t& out);
// Arguments [from, from+n) present and numbers.
bool numbersAt(const std::vector<std::string>& args, std::size_t from, std::size_t n);
// Argument i present and a time.
bool timeAt(const std::vector<std::string>& args, std::size_t i);
// Argument i present and a whole number from 0 to `max`.
bool wholeAt(const std::vector<std::string>& args, std::size_t i, std::uint64_t max);

// Advances event by event until `done` holds or `max` ms have passed; false on time-out, and
// when the run is stopped first (its clock then moves no further).
bool advanceUntil(Engine& engine, Ms max, const std::function<bool()>& done);

// Parses a whole script; a malformed line gives nullopt and an error naming its line.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, std::string& error);

// Runs the commands against a headless engine. Returns 0, or non-zero with `error` set. A run
// asked to quit (the `quit` command, or in a window a close or a stop signal) ends it with 0:
// no further command runs.
int runScript(Engine& engine, const std::vector<ScriptCommand>& script, std::string& error);

// The virtual time a monkey of that many seconds runs: whole milliseconds, rounded; none when
// that is not from 1 ms to kMaxRunTime.
std::optional<Ms> monkeyTime(double seconds);

// Random taps, touches and drags for `seconds` of virtual time, from the engine's present state;
// half of them on the shown objects that take taps or touches (Display::inputTargets), the rest
// anywhere on the screen. Fails with `error` naming the first error trace line when the engine has
// traced any since it was built, before the run or during it.
int runMonkey(Engine& engine, double seconds, std::uint64_t seed, std::string& error);

// The whole program: options, engine, the app's start, then script, monkey (after the script, when
// both are given) or window. A windowed run stopped by SIGINT or SIGTERM ends the process with
// that signal once everything is shut down and written.
int runProgram(int argc, char** argv, const std::function<void(Engine&)>& startApp);

}  // namespace eng
