#!/usr/bin/env bash
# The whole process, file to PDF, side by side: the project's driver,
# `soffice --headless --convert-to pdf` and `abiword --to=pdf` on the same
# file, each run three times as a fresh process; prints the median wall
# time, peak memory and file size of each and the driver's ratios. A peer
# that is not installed is said so and left out. Not run by ./test.sh or CI.
#
#   bench/side_by_side.sh FILE [DRIVER]   (DRIVER: build/bench/bench/pdf_driver)
set -euo pipefail
file="${1:?usage: bench/side_by_side.sh FILE [DRIVER]}"
driver="${2:-$(dirname "$0")/../build/bench/bench/pdf_driver}"
[ -x "$driver" ] || { echo "no driver at $driver (build target pdf_driver first)"; exit 2; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# "seconds kilobytes" of one run.
measure() {
  local log="$out/time.log"
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  cat "$log"
}
median() { sort -n | sed -n '2p'; }

run3() {
  local name="$1"; shift
  : >"$out/$name.t"; : >"$out/$name.m"
  for _ in 1 2 3; do
    read -r s kb < <(measure "$@")
    echo "$s" >>"$out/$name.t"; echo "$kb" >>"$out/$name.m"
  done
  echo "$(median <"$out/$name.t") $(median <"$out/$name.m")"
}

read -r dt dm < <(run3 driver "$driver" "$file" "$out/driver.pdf")
echo "driver:  median ${dt} s, peak ${dm} KB, $(stat -c %s "$out/driver.pdf") bytes"

compare() {
  local name="$1" pdf="$2"; shift 2
  read -r t m < <(run3 "$name" "$@")
  echo "$name: median ${t} s, peak ${m} KB, $(stat -c %s "$pdf" 2>/dev/null || echo '?') bytes"
  awk -v a="$t" -v b="$dt" -v c="$m" -v d="$dm" -v n="$name" \
    'BEGIN { printf "driver vs %s: %.1f times faster, %.1f times less memory\n", n, a / b, c / d }'
}

base="$(basename "${file%.*}")"
if command -v soffice >/dev/null 2>&1; then
  compare soffice "$out/$base.pdf" soffice --headless --convert-to pdf --outdir "$out" "$file"
else
  echo "soffice is not installed: left out"
fi
if command -v abiword >/dev/null 2>&1; then
  compare abiword "$out/abiword.pdf" abiword --to=pdf --to-name="$out/abiword.pdf" "$file"
else
  echo "abiword is not installed: left out"
fi
