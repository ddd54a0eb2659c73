#!/usr/bin/env bash
# The tagged structure of the PDFs the main window exports (not part of
# ./test.sh or CI): every RTF and HTML document of a folder (the looks
# documents by default) is exported as "Als PDF speichern" does it and
# checked by shell_test's MainWindowPdfTagsTest.EveryDocumentOfAFolder:
# nothing drawn outside an element's content or an artifact, the tree
# sound, its text in its order the text pdftotext reads. Then each PDF
# goes through qpdf --check and PDFBox's PDF/A-1b preflight.
#   scripts/tagged_pdf_check.sh [folder] [path to shell_test]
set -uo pipefail
cd "$(dirname "$0")/.."
src="${1:-tests/peers/looks}"
bin="${2:-build/test/tests/shell_test}"
[ -x "$bin" ] || { echo "shell_test not found at $bin (build it first)"; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$src"/*.rtf "$src"/*.html "$work"/ 2>/dev/null
# Pictures the HTML documents name.
cp "$src"/*.png "$src"/*.jpg "$src"/*.gif "$work"/ 2>/dev/null
status=0
KESTO_TAGGED_DIR="$work" KESTO_SOURCE_DIR="$PWD" QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='MainWindowPdfTagsTest.EveryDocumentOfAFolder' >"$work/test.log" 2>&1 ||
  status=1
grep -E '^[^ ]+\.(rtf|html): ' "$work/test.log"
grep -E 'Failure|Expected|Which is|  Actual' "$work/test.log" | head -40
jars=""
for j in preflight pdfbox2 fontbox2 xmpbox commons-logging javax.activation jaxb-api; do
  jars="$jars:/usr/share/java/$j.jar"
done
for pdf in "$work"/tagged/*.pdf; do
  name="$(basename "$pdf")"
  check="$(qpdf --check "$pdf" 2>&1 | tail -1)"
  pages="$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')"
  tagged="$(pdfinfo "$pdf" | awk '/^Tagged:/ {print $2}')"
  if java -cp "${jars#:}" org.apache.pdfbox.preflight.Validator_A1b "$pdf" >"$work/pf.log" 2>&1; then
    pf="valid PDF/A-1b"
  else
    pf="PREFLIGHT FAILED: $(grep -m3 -E 'Error|error' "$work/pf.log" | tr '\n' ' ')"
    status=1
  fi
  echo "$name: $pages pages, tagged $tagged, qpdf: $check, $pf"
done
[ "$status" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$status"
