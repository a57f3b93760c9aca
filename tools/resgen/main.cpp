// resgen: makes the stand-in pictures, sheets, sounds and JSON files that the
// manifest names.
//
//   resgen [--force] [--jobs N] <manifest folder> <output folder>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generate.hpp"

namespace {

// Reads the command line, performs one generate() run and turns its report into an exit status: 0
// for success, 1 for errors and 2 for wrong usage. Error messages go to stderr and the summary to
// stdout; an exception from generate() ends the program without a summary.
int usage() {
  std::fprintf(stderr, "usage: resgen [--force] [--jobs N] <manifest folder> <output folder>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  resgen::Options options;
  std::string positional[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--force") {
      options.force = true;
    } else if (arg == "--jobs" && i + 1 < argc) {
      // Takes the next argument as the value. Text that is not a number gives 0, which selects one
      // thread per core. A final --jobs without a value falls through to the usage message.
      options.jobs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else if (count < 2) {
      positional[count++] = arg;
    } else {
      return usage();
    }
  }
  if (count != 2) return usage();
  options.manifestDir = positional[0];
  options.outDir = positional[1];
  options.fingerprint = resgen::selfFingerprint();

  auto start = std::chrono::steady_clock::now();
  resgen::Report report;
  try {
    report = resgen::generate(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "resgen: %s\n", e.what());
    return 1;
  }
  for (const auto& e : report.errors) std::fprintf(stderr, "%s\n", e.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("resgen: %d made, %d up to date, %d removed in %.2f s%s\n", report.made, report.upToDate,
              report.removed, seconds, report.ok() ? "" : " (with errors)");
  return report.ok() ? 0 : 1;
}
