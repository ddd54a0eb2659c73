#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each over its committed
# corpus for a few seconds. A crash fails the run; the crashing input is
# written to fuzz/ so it can be added to the corpus once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-5}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kesto-ccache}"
# Paths relative to the checkout, so clones in other folders share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Debug builds would otherwise hash the build folder, so no two checkouts
# (clones, worktrees) could share a cached object.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
shopt -s nullglob
cmakes=(fuzz/*_fuzz.cmake)
if [ ${#cmakes[@]} -eq 0 ]; then
  echo "fuzz: no targets yet"
  exit 0
fi
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTO_FUZZ=ON -DKESTO_TESTS=OFF >/dev/null
cmake --build build/fuzz --target fuzzers -j "${KESTO_JOBS:-$(nproc)}"
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
status=0
for c in "${cmakes[@]}"; do
  name="$(basename "$c" _fuzz.cmake)"
  corpus="fuzz/corpus/$name"
  mkdir -p "$corpus"
  scratch="$(mktemp -d)"
  echo "fuzz: $name for ${seconds}s over $corpus"
  # -entropic=0: with the engine's tens of thousands of coverage features
  # the entropic schedule's bookkeeping took three quarters of the time
  # (the document readers ran about 30 inputs a second, 170 without it, and
  # reached more coverage in the same seconds).
  if ! "build/fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
       -timeout=10 -entropic=0 -artifact_prefix=fuzz/ -print_final_stats=0 "$scratch" "$corpus" \
       >"$scratch.log" 2>&1; then
    tail -n 40 "$scratch.log"
    echo "fuzz: $name FAILED"
    status=1
  fi
  rm -rf "$scratch" "$scratch.log"
done
exit $status
