#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them (not part of CI).
# ./bench/run.sh [filter]   e.g. ./bench/run.sh attr_cache
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kesto-ccache}"
# Paths relative to the checkout, so clones in other folders share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Debug builds would otherwise hash the build folder, so no two checkouts
# (clones, worktrees) could share a cached object.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_BENCH=ON -DKESTO_TESTS=OFF >/dev/null
cmake --build build/bench -j "${KESTO_JOBS:-$(nproc)}"
for b in build/bench/bench/*_bench; do
  [ -n "${1:-}" ] && [[ "$b" != *"$1"* ]] && continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
