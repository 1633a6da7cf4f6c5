#!/usr/bin/env bash
# Installs what is missing, builds the game and its sample data, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_BUILD_TESTS=OFF
cmake --build build --target lumivex -j "$(nproc)"
exec ./build/lumivex "$@"
