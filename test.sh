#!/usr/bin/env bash
# Installs what is missing, builds everything with sanitizers and runs every
# test, then every fuzz target over its committed corpus. Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs="${KESTO_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kesto-ccache}"
# Paths relative to the checkout, so clones in other folders share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Debug builds would otherwise hash the build folder, so no two checkouts
# (clones, worktrees) could share a cached object.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt's own one-time allocations are not ours to chase.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

# Every C++ file as .clang-format says, before anything is built.
KESTO_JOBS="$jobs" ./scripts/check_format.sh

# Line tables only (-g1): the sanitizers' reports name files and lines, and
# each source compiles in about a fifth less time than with full debug data.
# clang: with the sanitizers it compiles our sources in about two thirds of
# GCC's time, and its precompiled headers load lazily (GCC reads its 200 MB
# headers whole into every compiler process).
cmake -S . -B build/test -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKESTO_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure

./fuzz/run.sh
