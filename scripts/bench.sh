#!/usr/bin/env bash
# Installs what is missing, builds the frame benchmark as the game is built
# for play (RelWithDebInfo, as scripts/play.sh) and runs it
# on the offscreen video driver (no display needed). Options are passed to
# Google Benchmark, e.g. --benchmark_filter=title.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_BUILD_TESTS=ON
cmake --build build-bench --target bench -j "${BENCH_JOBS:-$(nproc)}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
exec ./build-bench/bench/bin/bench "$@"
