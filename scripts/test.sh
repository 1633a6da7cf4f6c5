#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the
# normal build, and with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
jobs="$(nproc)"

# Tests never show dialogs, open windows on a screen or need a sound card.
export LUMIVEX_NO_DIALOGS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

run_suite() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja -DORB_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}

echo "== unit tests =="
run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer tests =="
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DORB_SANITIZE=ON
