// One generator run: read the manifest, make what is missing or out of date,
// remove what the manifest no longer names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace resgen {

struct Options {
  std::filesystem::path manifestDir;
  std::filesystem::path outDir;
  unsigned jobs = 0;        // worker threads; 0: one per core
  bool force = false;       // remake everything
  std::string fingerprint;  // identifies the generator build; a change remakes everything
};

struct Report {
  int made = 0;      // entries written in this run
  int upToDate = 0;  // entries left as they were
  int removed = 0;   // files of entries the manifest no longer has
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Name of the file in the output folder that records what was made, and from what.
inline constexpr const char* kStateFile = ".resgen-state.json";

Report generate(const Options& options);

// A fingerprint of the running program's own file.
std::string selfFingerprint();

}  // namespace resgen
