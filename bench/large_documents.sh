#!/usr/bin/env bash
# Large documents through the whole program path (not CI): each file is
# opened, laid out and exported to PDF complete by bench/pdf_driver, which
# reports its peak resident memory; printed beside it is that memory as a
# multiple of the file's size (the aim: at most 8 times). With it, the
# driver's --memory report says after each stage (load, format, paint,
# write) where the memory goes: the process, malloc, the paragraph pool and
# a census of the paragraphs and pages.
#
#   ./bench/large_documents.sh [WORKDIR] [which...]
#
# which: text (100 MB of plain text in 800,000 lines), short (100 MB in
# 2,500,000 lines of 38 characters), text20 (the first 20 MB of text,
# 160,000 whole lines), rtf (200 MB of RTF: the body of the 300-page
# school document repeated), style (an HTML file whose one style attribute
# is 10 MB). Default: text, rtf and style. The files are
# made in WORKDIR (default: a temporary folder, removed afterwards) by the
# lines of script below.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kesto-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
if [ ! -f build/bench/build.ninja ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_BENCH=ON \
    -DKESTO_TESTS=OFF >/dev/null
fi
cmake --build build/bench -j "${KESTO_JOBS:-3}" --target pdf_driver gen_document >/dev/null

work="${1:-}"
shift || true
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
which=("$@")
[ ${#which[@]} -eq 0 ] && which=(text rtf style)

make_file() {
  case "$1" in
  text)
    # 800,000 lines of 123 characters and CR LF: 100,000,000 bytes.
    python3 -c "import sys; w=b'Die Klasse faehrt am Montag ins Schullandheim und kommt am Freitag zurueck. '; sys.stdout.buffer.write(((w*2)[:123]+b'\r\n')*800000)" >"$work/large.txt"
    echo "$work/large.txt" ;;
  short)
    # 2,500,000 lines of 38 characters and CR LF: 100,000,000 bytes, a
    # paragraph for every 40 bytes.
    python3 -c "import sys; sys.stdout.buffer.write(b'Die Klassen fahren am Montag ins Heim.\r\n'*2500000)" >"$work/short.txt"
    echo "$work/short.txt" ;;
  text20)
    # 125 bytes a line: 20,000,000 bytes end at a line end.
    [ -f "$work/large.txt" ] || make_file text >/dev/null
    head -c 20000000 "$work/large.txt" >"$work/text20.txt"
    echo "$work/text20.txt" ;;
  rtf)
    build/bench/bench/gen_document "$work" 2500 >/dev/null
    # The header groups once, then the body of 300 pages as often as it
    # takes to pass 200,000,000 bytes.
    python3 -c "import sys; s=open(sys.argv[1],'rb').read(); i=s.index(b'\n',s.index(b'{\\\\footer'))+1; b=s[i:s.rindex(b'}')]; open(sys.argv[2],'wb').write(s[:i]+b*(-(-200000000//len(b)))+b'}')" "$work/school-2500.rtf" "$work/large.rtf"
    echo "$work/large.rtf" ;;
  style)
    # One paragraph whose style attribute is 10 MB long.
    python3 -c "import sys; sys.stdout.buffer.write(b'<html><body><p style=\"color:red;'+b' '*(10<<20)+b'\">Text</p></body></html>')" >"$work/style.html"
    echo "$work/style.html" ;;
  esac
}

for w in "${which[@]}"; do
  file="$(make_file "$w")"
  size=$(stat -c %s "$file")
  echo "== $w: $file ($size bytes)"
  report="$(/usr/bin/time -f 'elapsed_s %e' build/bench/bench/pdf_driver --memory "$file" "$work/$w.pdf" 2>&1)" || {
    echo "$report"
    echo "pdf_driver failed on $file"
    exit 1
  }
  echo "$report"
  rss=$(sed -n 's/^peak_rss_kb //p' <<<"$report")
  awk -v rss="$rss" -v size="$size" \
    'BEGIN { printf "peak_rss_mb %.0f\nrss_per_file_byte %.2f\n", rss / 1024, rss * 1024 / size }'
  rm -f "$work/$w.pdf"
done
