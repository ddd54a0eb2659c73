#!/usr/bin/env bash
# The whole process, file to PDF, side by side in one run: the project's
# driver (the window's "Als PDF speichern" path), the same driver painting
# on Qt's PDF writer (the baseline of the own library), `soffice --headless
# --convert-to pdf` with a profile of its own made warm before the first
# round, and `abiword --to=pdf`. Each runs ROUNDS times (default 5) as a
# fresh process, the tools interleaved round by round, so that load from
# elsewhere falls on all of them alike. Prints the load average before and
# after, each tool's median wall time, peak memory and file size, the
# driver's ratios to the others, its stage times and its page content
# size, and checks its PDF (qpdf --check, pdffonts, the page count). A peer
# that is not installed is said so and left out. Not run by ./test.sh or CI.
#
#   bench/side_by_side.sh FILE [DRIVER]   (DRIVER: build/bench/bench/pdf_driver)
#   ROUNDS=5 LO_PROFILE=/tmp/lo-bench bench/side_by_side.sh FILE
#   LEAVE_OUT=abiword bench/side_by_side.sh FILE   (peers to leave out, by
#   name: soffice, abiword; for files where one peer takes most of an hour)
set -euo pipefail
file="${1:?usage: bench/side_by_side.sh FILE [DRIVER]}"
driver="${2:-$(dirname "$0")/../build/bench/bench/pdf_driver}"
rounds="${ROUNDS:-5}"
profile="${LO_PROFILE:-/tmp/lo-bench-$(id -u)}"
[ -x "$driver" ] || { echo "no driver at $driver (build target pdf_driver first)"; exit 2; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
base="$(basename "${file%.*}")"

tools=(driver qpdfwriter)
leave_out=" ${LEAVE_OUT:-} "
for peer in soffice abiword; do
  if [[ "$leave_out" == *" $peer "* ]]; then
    echo "$peer: left out (LEAVE_OUT)"
  elif command -v "$peer" >/dev/null 2>&1; then
    tools+=("$peer")
  else
    echo "$peer is not installed: left out"
  fi
done

run_tool() {
  case "$1" in
  driver) "$driver" "$file" "$out/driver.pdf" >"$out/driver.report" ;;
  qpdfwriter) "$driver" --qpdfwriter "$file" "$out/qpdfwriter.pdf" >"$out/qpdfwriter.report" ;;
  soffice)
    mkdir -p "$out/lo"
    soffice --headless "-env:UserInstallation=file://$profile" --convert-to pdf \
      --outdir "$out/lo" "$file" ;;
  abiword) abiword --to=pdf --to-name="$out/abiword.pdf" "$file" ;;
  esac
}
pdf_of() {
  case "$1" in
  soffice) echo "$out/lo/$base.pdf" ;;
  *) echo "$out/$1.pdf" ;;
  esac
}

# The office suite's profile is made on its first start: not measured.
if [[ " ${tools[*]} " == *" soffice "* ]]; then run_tool soffice >/dev/null 2>&1 || true; fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
  for t in "${tools[@]}"; do
    /usr/bin/time -f "%e %M" -o "$out/time.log" bash -c "$(declare -f run_tool); \
      driver='$driver' file='$file' out='$out' profile='$profile' run_tool $t" \
      >/dev/null 2>&1 || { echo "failed: $t" >&2; exit 1; }
    read -r s kb <"$out/time.log"
    echo "$s" >>"$out/$t.t"
    echo "$kb" >>"$out/$t.m"
    [ "$t" = driver ] && sed -n 's/^paint_ms //p' "$out/driver.report" >>"$out/driver.paint"
    [ "$t" = driver ] && sed -n 's/^total_ms //p' "$out/driver.report" >>"$out/driver.total"
    [ "$t" = qpdfwriter ] && sed -n 's/^paint_ms //p' "$out/qpdfwriter.report" >>"$out/qpdfwriter.paint"
  done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
dt="$(median "$out/driver.t")"
for t in "${tools[@]}"; do
  pdf="$(pdf_of "$t")"
  printf '%-10s median %6.2f s  peak %8d KB  %10s bytes  (runs: %s)\n' "$t" "$(median "$out/$t.t")" \
    "$(median "$out/$t.m")" "$(stat -c %s "$pdf" 2>/dev/null || echo '?')" "$(tr '\n' ' ' <"$out/$t.t")"
done
for t in "${tools[@]}"; do
  [ "$t" = driver ] && continue
  awk -v a="$(median "$out/$t.t")" -v b="$dt" -v n="$t" \
    'BEGIN { printf "%s takes %.1f times as long as the driver\n", n, a / b }'
done
awk -v a="$(median "$out/qpdfwriter.paint")" -v b="$(median "$out/driver.paint")" \
  'BEGIN { printf "painting: Qt PDF writer %d ms, own library %d ms: %.1f times\n", a, b, a / b }'
cat "$out/driver.report"

pdf="$out/driver.pdf"
pages="$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')"
echo "pages: $pages"
# The page content: every content stream of the pages, uncompressed.
qpdf --qdf --object-streams=disable "$pdf" "$out/qdf.pdf"
python3 - "$out/qdf.pdf" "$pages" <<'EOF'
import re, sys
data = open(sys.argv[1], 'rb').read()
pages = int(sys.argv[2])
total = 0
# qdf marks each page's content stream; their lengths summed.
texts = 0
for m in re.finditer(rb'%% Contents for page \d+\n(?:%%[^\n]*\n)*\d+ 0 obj\n<<.*?>>\nstream\n', data, re.S):
    end = data.index(b'\nendstream', m.end())
    total += end - m.end()
    texts += len(re.findall(rb'(?:^|\s)BT\s', data[m.end():end]))
print("page content: %.1f KB a page, %.0f text objects a page" % (total / 1024 / pages, texts / pages))
EOF
qpdf --check "$pdf" >"$out/qpdf.log" 2>&1 && echo "qpdf --check: $(tail -1 "$out/qpdf.log")" || { echo "qpdf --check failed:"; tail -5 "$out/qpdf.log"; }
pdffonts "$pdf" | awk 'NR > 2 { n++; if ($(NF-4) == "yes" && $(NF-3) == "yes" && $(NF-2) == "yes") ok++ }
  END { printf "pdffonts: %d fonts, %d embedded subsets with Unicode maps\n", n, ok }'
