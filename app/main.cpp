/*
 * Hands control to the engine's runner, with app::startUp as its callback.
 */
#include "app/startup.h"
#include "engine/runner.h"

int main(int argc, char** argv) {
  return eng::runProgram(argc, argv, [](eng::Engine& engine) { app::startUp(engine); });
}
