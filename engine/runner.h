// The program's platform options, the headless script runner and the monkey.
//
// Options: --headless, --script FILE, --trace FILE|-, --model NAME, --screen WxH (upright
// pixels), --documents DIR, --resources DIR, --seed N, --monkey SECONDS.
//
// Script commands, one a line, '#' starts a comment:
//   wait MS | tap X Y | drag X1 Y1 X2 Y2 MS | touch began|moved|ended|cancelled X Y
//   until-scene NAME MAX_MS | until-sound FILE MAX_MS | screenshot FILE.png | quit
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
  std::string trace;  // "" none, "-" standard output
  double monkeySeconds = 0;
};

// Parses the command line; on a bad option returns nullopt and sets `error`.
std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& args, std::string& error);

struct ScriptCommand {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};

// Parses a whole script; a malformed line gives nullopt and an error naming its line.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, std::string& error);

// Runs the commands against a headless engine. Returns 0, or non-zero with `error` set.
int runScript(Engine& engine, const std::vector<ScriptCommand>& script, std::string& error);

// Random taps, touches and drags for `seconds` of virtual time. Fails on an error trace line.
int runMonkey(Engine& engine, double seconds, std::uint64_t seed, std::string& error);

// The whole program: options, engine, the app's start, then script, monkey or window.
int runProgram(int argc, char** argv, const std::function<void(Engine&)>& startApp);

}  // namespace eng
