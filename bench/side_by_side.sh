#!/usr/bin/env bash
# The whole process, file to PDF, side by side: the project's driver and
# `soffice --headless --convert-to pdf` on the same file, each run three
# times as a fresh process; prints the median wall time and peak memory of
# both and their ratio. Without soffice it says so and runs the driver
# alone. Not run by ./test.sh or CI.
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
echo "driver:  median ${dt} s, peak ${dm} KB"
if ! command -v soffice >/dev/null 2>&1; then
  echo "soffice is not installed: no comparison (the driver alone above)"
  exit 0
fi
read -r st sm < <(run3 soffice soffice --headless --convert-to pdf --outdir "$out" "$file")
echo "soffice: median ${st} s, peak ${sm} KB"
awk -v a="$st" -v b="$dt" -v c="$sm" -v d="$dm" \
  'BEGIN { printf "ratio: %.1f times faster, %.1f times less memory\n", a / b, c / d }'
