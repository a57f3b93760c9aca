#!/usr/bin/env bash
# A windowed run through the How, Do and Games sections and the parents' area under Xvfb
# (bench/window/sections.txt, a save tap included), summarised by run_window.sh.
#   bench/window/run_sections.sh [BUILD_DIR]      (default: build)
exec "$(dirname "$0")/run_window.sh" "$(dirname "$0")/sections.txt" "$@"
