#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the full build (RelWithDebInfo) and all its tests,
#   2. the libraries without Qt Widgets built with clang under AddressSanitizer +
#      UndefinedBehaviorSanitizer, their tests, and every fuzz target for a few seconds.
# VANTORA_FUZZ_SECONDS sets the time per fuzz target (default 3), VANTORA_FUZZ_TIMEOUT
# the time one input may take (default 20 s, far above a loaded machine's need: an
# editor's input, closed, waits for its colouring threads, which run at the lowest
# priority and got no processor for over 5 s beside two suites and 24 busy
# processes on 8 cores): a slower input fails the run and is kept as
# build/fuzz/artifacts/<target>/timeout-<sha1>, named in the target's log.
# VANTORA_QUICK=1 runs step 1 only.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
JOBS="${VANTORA_JOBS:-$(nproc)}"
"$ROOT/scripts/deps.sh" test

# A test never writes into the checkout: what git sees (modified and untracked
# files, and their contents) must be the same after the run as before it.
checkout_state() {
  if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$ROOT" && git status --porcelain=v1 --untracked-files=all &&
      git ls-files -z --modified --others --exclude-standard | xargs -0r sha1sum 2>&1)
  fi
}
CHECKOUT_BEFORE="$(checkout_state)"
check_checkout() {
  local after
  after="$(checkout_state)"
  if [ "$after" != "$CHECKOUT_BEFORE" ]; then
    echo "the tests changed the checkout (git status before and after the run):"
    diff <(printf '%s\n' "$CHECKOUT_BEFORE") <(printf '%s\n' "$after") || true
    exit 1
  fi
}

echo "== full build and tests"
# Line tables are enough debug information for test failures, and cheaper to build.
cmake -S "$ROOT" -B "$ROOT/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DVANTORA_WIDGETS=ON -DVANTORA_TESTS=ON -DVANTORA_UNITY=ON
cmake --build "$ROOT/build/test" -j "$JOBS"

# One clang build serves the second step: the tests run under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the fuzz targets are built with libFuzzer.
# It compiles while the first build's tests run, on the processor time that
# tests waiting for interpreters, servers and windows leave; its output follows
# theirs.
FUZZ_BUILD_LOG="$ROOT/build/fuzz-build.log"
fuzz_build_pid=""
if [ "${VANTORA_QUICK:-0}" != 1 ]; then
  setsid bash -c '
    CXX=clang++ CC=clang cmake -S "$1" -B "$1/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
      -DVANTORA_WIDGETS=OFF -DVANTORA_SANITIZE=ON -DVANTORA_FUZZ=ON -DVANTORA_TESTS=ON -DVANTORA_BENCH=OFF \
      -DVANTORA_UNITY=ON && cmake --build "$1/build/fuzz" -j "$2"' _ "$ROOT" "$JOBS" >"$FUZZ_BUILD_LOG" 2>&1 &
  fuzz_build_pid=$!
  # A failed test run ends the script: the build beside it goes with it.
  trap '[ -n "$fuzz_build_pid" ] && kill -- -"$fuzz_build_pid" 2>/dev/null || true' EXIT
fi

ctest --test-dir "$ROOT/build/test" --output-on-failure -j "$JOBS"

if [ "${VANTORA_QUICK:-0}" = 1 ]; then check_checkout; exit 0; fi

echo "== sanitizers and fuzz targets (libraries without Qt Widgets, clang)"
fuzz_build_status=0
wait "$fuzz_build_pid" || fuzz_build_status=$?
fuzz_build_pid=""
cat "$FUZZ_BUILD_LOG"
if [ "$fuzz_build_status" != 0 ]; then
  echo "the sanitizer build failed (log: build/fuzz-build.log)"
  exit 1
fi
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$ROOT/build/fuzz" --output-on-failure -j "$JOBS"

SECONDS_EACH="${VANTORA_FUZZ_SECONDS:-3}"
TIMEOUT_EACH="${VANTORA_FUZZ_TIMEOUT:-20}"
# Half the cores, and at least two, run fuzz targets side by side (each one is
# single-threaded and may take up to 2 GB under AddressSanitizer).
FUZZ_JOBS=$(( JOBS / 2 > 2 ? JOBS / 2 : 2 ))
fuzz_one() {
  local target="$1" name corpus artifacts
  name="$(basename "$target")"
  corpus="$ROOT/build/fuzz/corpus/$name"
  artifacts="$ROOT/build/fuzz/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  if [ -d "$ROOT/fuzz/seeds/$name" ]; then seeds+=("$ROOT/fuzz/seeds/$name"); fi
  if ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT_EACH" \
    -max_len=65536 -print_final_stats=0 -artifact_prefix="$artifacts/" \
    "$corpus" "${seeds[@]}" 2>"$ROOT/build/fuzz/$name.log"; then
    echo "-- $name: clean (${SECONDS_EACH}s, at most ${TIMEOUT_EACH}s an input)"
  else
    tail -50 "$ROOT/build/fuzz/$name.log"
    echo "fuzz target $name failed; the input that failed it is in $artifacts/ (log: build/fuzz/$name.log)"
    return 1
  fi
}
export -f fuzz_one
export ROOT SECONDS_EACH TIMEOUT_EACH
targets=("$ROOT"/build/fuzz/fuzz/*_fuzz)
if [ -e "${targets[0]}" ]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$FUZZ_JOBS" -I{} bash -c 'fuzz_one "$1"' _ {} || {
    echo "a fuzz target failed (see above)"
    exit 1
  }
fi
check_checkout
echo "== all tests passed"
