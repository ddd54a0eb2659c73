#!/usr/bin/env bash
# Installs what is missing, makes an optimised build and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kesto-ccache}"
# Paths relative to the checkout, so clones in other folders share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Debug builds would otherwise hash the build folder, so no two checkouts
# (clones, worktrees) could share a cached object.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=OFF >/dev/null
cmake --build build/release -j "${KESTO_JOBS:-$(nproc)}"
if [ -x build/release/app/shell/kesto ]; then
  exec build/release/app/shell/kesto "$@"
fi
echo "Kesto: the engine libraries are built, but the program window is not built yet." >&2
echo "Run ./test.sh to build and check what exists so far." >&2
exit 1
