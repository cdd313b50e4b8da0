#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/deps.sh" build
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORA_TESTS=OFF -DVANTORA_BENCH=OFF
cmake --build "$ROOT/build/release" --target vantora
exec "$ROOT/build/release/src/app/vantora" "$@"
