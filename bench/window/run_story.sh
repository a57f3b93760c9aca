#!/usr/bin/env bash
# A windowed story run under Xvfb (bench/window/story.txt), summarised by run_window.sh.
#   bench/window/run_story.sh [BUILD_DIR]      (default: build)
exec "$(dirname "$0")/run_window.sh" "$(dirname "$0")/story.txt" "$@"
