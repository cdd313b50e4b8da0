#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/deps.sh" build
# The sources are compiled in batches (as the test script does): a first build
# on a small or busy machine takes a fraction of the time.
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORA_TESTS=OFF -DVANTORA_BENCH=OFF \
  -DVANTORA_UNITY=ON
cmake --build "$ROOT/build/release" --target vantora
exec "$ROOT/build/release/src/app/vantora" "$@"
