#include "engine/runner.h"

int main(int argc, char** argv) {
  return eng::runProgram(argc, argv, [](eng::Engine&) {});
}
