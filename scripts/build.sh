#!/usr/bin/env bash
# Configures and builds into build/ (or $MSP_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${MSP_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${MSP_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build"
