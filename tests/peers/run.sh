#!/usr/bin/env bash
# Peer check of the RTF writer (not part of ./test.sh or CI): the fixture
# documents of RtfPeerFixtures are written as RTF and turned into plain text
# by other programs; each program's word sequence must equal the body's.
# The HTML writer's block below does the same with HtmlPeerFixtures.
#   tests/peers/run.sh [path to formats_test]
# Peers: LibreOffice 7.4 (soffice), AbiWord 3.0.5 (abiword), pandoc 2.17.
# A peer that is not installed is skipped and reported as skipped; this
# script never installs anything.
set -uo pipefail
cd "$(dirname "$0")/../.."
bin="${1:-build/test/tests/formats_test}"
[ -x "$bin" ] || { echo "formats_test not found at $bin (build it first)"; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
KESTO_RTF_PEER_DIR="$work/in" QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='RtfPeerFixtures.*' >"$work/fixtures.log" 2>&1 ||
  { cat "$work/fixtures.log"; echo "FAIL: the fixtures themselves fail"; exit 1; }

# What a peer cannot show at all: peer, fixture, word, reason. A listed word
# is dropped from both sequences before they are compared.
exceptions() {
  cat <<'TABLE'
abiword	lists	1.	AbiWord's text export leaves out list labels (also plain {\listtext})
abiword	lists	I.	AbiWord's text export leaves out list labels
abiword	lists	i.	AbiWord's text export leaves out list labels
abiword	lists	A.	AbiWord's text export leaves out list labels
abiword	lists	a.	AbiWord's text export leaves out list labels
abiword	objects	Beispiel	AbiWord shows the text of the {\*\fldtitle} group of a hyperlink before the link text
abiword	objects	https://example.org/Beispiel	the same: link target and link text run together
abiword	objects	1	AbiWord fills PAGE fields with its own page number
pandoc	objects	Meier	pandoc 2.17 shows no result of fields other than HYPERLINK (also of a plain MERGEFIELD)
pandoc	objects	😀	pandoc 2.17 reads the two \u words of a character beyond the BMP as two lone surrogates
pandoc	objects	��	the same: shown as two replacement characters
pandoc	text	😀.	pandoc 2.17 reads the two \u words of a character beyond the BMP as two lone surrogates
pandoc	text	��.	the same: shown as two replacement characters
TABLE
}

# Words: runs of non-blank characters after NFC; table rule tokens made of
# "-", "=", "+" and "|" only are dropped.
words() {
  python3 -c '
import sys, unicodedata, re
t = unicodedata.normalize("NFC", open(sys.argv[1], encoding="utf-8", errors="replace").read())
for w in t.split():
    if re.fullmatch(r"[-=+|]+", w): continue
    print(w)' "$1"
}

convert() { # peer rtf txt
  case "$1" in
    libreoffice) soffice --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$(dirname "$3")" "$2" >/dev/null 2>&1 &&
                 mv "$(dirname "$3")/$(basename "${2%.rtf}").txt" "$3" 2>/dev/null ;;
    abiword)     abiword --to=txt --to-name="$3" "$2" >/dev/null 2>&1 ;;
    pandoc)      pandoc -f rtf -t plain -o "$3" "$2" >/dev/null 2>&1 ;;
  esac
}

status=0
for peer in libreoffice abiword pandoc; do
  case "$peer" in libreoffice) cmd=soffice ;; *) cmd="$peer" ;; esac
  if ! command -v "$cmd" >/dev/null 2>&1; then
    echo "SKIP $peer: $cmd is not installed (not checked)"
    continue
  fi
  for rtf in "$work"/in/*.rtf; do
    name="$(basename "${rtf%.rtf}")"
    out="$work/$peer/$name.txt"
    mkdir -p "$work/$peer"
    if ! convert "$peer" "$rtf" "$out" || [ ! -f "$out" ]; then
      echo "FAIL $peer $name: conversion failed"; status=1; continue
    fi
    drop="$(exceptions | awk -v p="$peer" -v f="$name" -F'\t' '$1==p && $2==f {print $3}')"
    words "$out" | grep -vxF -e "${drop:-\x01}" >"$work/$peer/$name.got"
    grep -vxF -e "${drop:-\x01}" "$work/in/$name.words" >"$work/$peer/$name.want"
    if diff -u "$work/$peer/$name.want" "$work/$peer/$name.got" >"$work/$peer/$name.diff"; then
      echo "PASS $peer $name"
    else
      echo "FAIL $peer $name"; cat "$work/$peer/$name.diff"; status=1
    fi
  done
done
# ---- HTML writer ------------------------------------------------------------
# The fixtures of HtmlPeerFixtures are written as HTML (".htm") and XHTML
# (".xhtml") and turned into plain text by LibreOffice's Writer HTML import,
# AbiWord 3.0.5 and `pandoc -f html -t plain` (2.17).
KESTO_HTML_PEER_DIR="$work/html" QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='HtmlPeerFixtures.*' >"$work/html-fixtures.log" 2>&1 ||
  { cat "$work/html-fixtures.log"; echo "FAIL: the HTML fixtures themselves fail"; exit 1; }

# What a peer cannot show: peer, fixture, word, reason. A listed word is
# dropped from both sequences; the word "*" means the peer cannot read the
# fixture at all, which is reported as skipped, never as passed. The
# LibreOffice rows were written without LibreOffice at hand (it is not
# installed on the build machine) and wait for their first run.
html_exceptions() {
  cat <<'TABLE'
abiword	fields	*	AbiWord's HTML import rejects a page with elements it does not know (<mergefield>, <textobj>)
abiword	text	Gruß–Ende	the en dash of a UNICODEC object is written as "-" (kept as the format has always done)
abiword	text	Gruß-Ende	the same, as written
pandoc	text	Gruß–Ende	the en dash of a UNICODEC object is written as "-" (kept as the format has always done)
pandoc	text	Gruß-Ende	the same, as written
libreoffice	text	Gruß–Ende	the en dash of a UNICODEC object is written as "-" (kept as the format has always done)
libreoffice	text	Gruß-Ende	the same, as written
pandoc	lists	1.	pandoc numbers list items itself; the body holds no labels
pandoc	lists	2.	pandoc numbers list items itself
pandoc	lists	I.	pandoc numbers list items itself
pandoc	lists	II.	pandoc numbers list items itself
pandoc	lists	a.	pandoc numbers list items itself
pandoc	lists	b.	pandoc numbers list items itself
pandoc	lists	-	pandoc marks bullet items with "-"
libreoffice	lists	1.	LibreOffice numbers list items itself
libreoffice	lists	2.	LibreOffice numbers list items itself
libreoffice	lists	I.	LibreOffice numbers list items itself
libreoffice	lists	II.	LibreOffice numbers list items itself
libreoffice	lists	a.	LibreOffice numbers list items itself
libreoffice	lists	b.	LibreOffice numbers list items itself
libreoffice	lists	•	LibreOffice marks bullet items with a bullet
TABLE
}

html_convert() { # peer html txt
  case "$1" in
    libreoffice) soffice --headless --infilter="HTML (StarWriter)" \
                   --convert-to "txt:Text (encoded):UTF8" --outdir "$(dirname "$3")" "$2" >/dev/null 2>&1 &&
                 mv "$(dirname "$3")/$(basename "${2%.*}").txt" "$3" 2>/dev/null ;;
    abiword)     abiword --to=txt --to-name="$3" "$2" >/dev/null 2>&1 ;;
    pandoc)      pandoc -f html -t plain -o "$3" "$2" >/dev/null 2>&1 ;;
  esac
}

for peer in libreoffice abiword pandoc; do
  case "$peer" in libreoffice) cmd=soffice ;; *) cmd="$peer" ;; esac
  if ! command -v "$cmd" >/dev/null 2>&1; then
    echo "SKIP html $peer: $cmd is not installed (not checked)"
    continue
  fi
  for page in "$work"/html/*.htm "$work"/html/*.xhtml; do
    file="$(basename "$page")"
    name="${file%.*}"
    all="$(html_exceptions | awk -v p="$peer" -v f="$name" -F'\t' '$1==p && $2==f && $3=="*" {print $4}')"
    if [ -n "$all" ]; then
      echo "SKIP html $peer $file: $all"; continue
    fi
    out="$work/html-$peer/$file.txt"
    mkdir -p "$work/html-$peer"
    if ! html_convert "$peer" "$page" "$out" || [ ! -f "$out" ]; then
      echo "FAIL html $peer $file: conversion failed"; status=1; continue
    fi
    drop="$(html_exceptions | awk -v p="$peer" -v f="$name" -F'\t' '$1==p && $2==f {print $3}')"
    words "$out" | grep -vxF -e "${drop:-\x01}" >"$out.got"
    grep -vxF -e "${drop:-\x01}" "$work/html/$name.words" >"$out.want"
    if diff -u "$out.want" "$out.got" >"$out.diff"; then
      echo "PASS html $peer $file"
    else
      echo "FAIL html $peer $file"; cat "$out.diff"; status=1
    fi
  done
done
exit $status
