#!/usr/bin/env bash
# Peer check of the RTF writer (not part of ./test.sh or CI): the fixture
# documents of RtfPeerFixtures are written as RTF and turned into plain text
# by other programs; each program's word sequence must equal the body's.
# The HTML writer's block below does the same with HtmlPeerFixtures.
#   tests/peers/run.sh [path to formats_test]
# Peers: LibreOffice 7.4 (soffice), AbiWord 3.0.5 (abiword), pandoc 2.17. The looks
# check at the end compares exported PDFs with LibreOffice's (needs shell_test).
# A peer that is not installed is skipped and reported as skipped; this
# script never installs anything.
set -uo pipefail
cd "$(dirname "$0")/../.."
bin="${1:-build/test/tests/formats_test}"
# KESTO_PEERS_ONLY=looks runs the looks check, the read-back and the looks of
# Kesto's RTF alone (no formats_test needed).
only="${KESTO_PEERS_ONLY:-}"
[ "$only" = looks ] || [ -x "$bin" ] || { echo "formats_test not found at $bin (build it first)"; exit 2; }
work="$(mktemp -d)"
# KESTO_PEERS_KEEP=1 keeps the folder with every file made (for a look).
if [ -n "${KESTO_PEERS_KEEP:-}" ]; then echo "files in $work"; else trap 'rm -rf "$work"' EXIT; fi
# LibreOffice with a profile of its own, so that a running instance of
# another user or session neither takes the conversion nor is disturbed;
# it writes its text next to nothing else, and the result is moved.
lo_profile="-env:UserInstallation=file://$work/lo-profile"
# LibreOffice draws Helvetica and Courier (the faces pandoc's RTF names)
# with URW's twins, whose widths and line heights differ a little from the
# Liberation faces Kesto draws them with; the profile replaces them by the
# Liberation faces, so that a line or a page breaks at another word only
# where the layout differs.
mkdir -p "$work/lo-profile/user"
pair() { # n face twin
  printf '<node oor:name="_%s" oor:op="replace">' "$1"
  printf '<prop oor:name="Always" oor:op="fuse"><value>true</value></prop>'
  printf '<prop oor:name="OnScreenOnly" oor:op="fuse"><value>false</value></prop>'
  printf '<prop oor:name="ReplaceFont" oor:op="fuse"><value>%s</value></prop>' "$2"
  printf '<prop oor:name="SubstituteFont" oor:op="fuse"><value>%s</value></prop></node>\n' "$3"
}
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<oor:items xmlns:oor="http://openoffice.org/2001/registry">'
  echo '<item oor:path="/org.openoffice.Office.Common/Font/Substitution">'\
'<prop oor:name="Replacement" oor:op="fuse"><value>true</value></prop></item>'
  echo '<item oor:path="/org.openoffice.Office.Common/Font/Substitution/FontPairs">'
  pair 0 Helvetica "Liberation Sans"
  pair 1 Courier "Liberation Mono"
  echo '</item></oor:items>'
} >"$work/lo-profile/user/registrymodifications.xcu"
mkdir -p "$work/lo-out"
status=0
if [ "$only" != looks ]; then
KESTO_RTF_PEER_DIR="$work/in" QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='RtfPeerFixtures.*:RtfRoundTrip.*' >"$work/fixtures.log" 2>&1 ||
  { cat "$work/fixtures.log"; echo "FAIL: the fixtures themselves fail"; exit 1; }

# What a peer cannot show at all: peer, fixture, word, reason. A listed word
# is dropped from both sequences before they are compared; the word "*"
# means the peer cannot show the fixture at all, which is reported as
# skipped, never as passed. The fixture column is an extended regular
# expression for the whole name: the round-trip fixtures are named after
# their test and case (RtfRoundTrip.<Test>, case "what" with blanks as "_").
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
abiword	FieldModesAndFrames-(mode_[0-9]+_type_7|no_carry-over)	*	AbiWord fills DATE and PAGE fields with today's date and its own page number
abiword	FieldsLinksAndBookmarks-(hyperlink|anchor_link)	Inhalt	AbiWord shows the text of the {\*\fldtitle} group of a hyperlink before the link text
abiword	FieldsLinksAndBookmarks-hyperlink	https://x.de/Inhalt	the same: link target and link text run together
abiword	FieldsLinksAndBookmarks-anchor_link	markeInhalt	the same
abiword	FieldsLinksAndBookmarks-hostile_name	Inhalt	AbiWord shows a bookmark name holding the escapes \} \{ \\ as text beside the marked text
abiword	FieldsLinksAndBookmarks-hostile_name	a}\{ß€Inhalta}\{ß€	the same
abiword	HeadersFootersAndVariables-.*	Alle	AbiWord's text export adds the headers and footers after the body
abiword	HeadersFootersAndVariables-.*	Ungerade	the same
abiword	HeadersFootersAndVariables-.*	Gerade	the same
abiword	Sections-.*	Kopf	AbiWord's text export adds the headers and footers after the body
abiword	Sections-.*	2	the same (the section's own header and footer)
abiword	Sections-.*	Fuß	the same
abiword	NumberingKinds-.*	.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	1.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	01.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	I.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	i.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	A.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	a.	AbiWord's text export leaves out list labels
abiword	NumberingKinds-.*	a)	AbiWord's text export leaves out list labels
abiword	TextObjectsAndFootnotes-footnote	*	AbiWord's text export puts the footnote text into the line, after its mark
abiword	TextObjectsAndFootnotes-page	*	AbiWord fills PAGE fields with its own page number
abiword	TextObjectsAndFootnotes-page_reference	*	AbiWord shows the page number a PAGEREF field holds; the body counts the field as an object
pandoc	CharacterAttributes-caps	mit	pandoc's plain text shows capitals as upper-case letters
pandoc	CharacterAttributes-caps	MIT	the same
pandoc	CharacterAttributes-(strike-out|double_strike-out)	mit	pandoc's plain text marks struck-out text with ~~
pandoc	CharacterAttributes-(strike-out|double_strike-out)	~~mit~~	the same
pandoc	CharacterAttributes-hidden	mit	pandoc leaves hidden text out
pandoc	CharacterAttributes-(superscript|subscript)	*	pandoc 2.17 does not end raised or lowered text at \nosupersub, so the text after it stays raised
pandoc	FieldModesAndFrames-mode_[0-9]+_type_1	*	pandoc 2.17 shows no result of fields other than HYPERLINK (also of a plain MERGEFIELD)
pandoc	FieldsLinksAndBookmarks-merge_field.*	Inhalt	pandoc 2.17 shows no result of fields other than HYPERLINK
pandoc	MergeFieldsInTableCells-.*	*	pandoc 2.17 shows no result of fields other than HYPERLINK, and runs the cells of a nested table together
pandoc	Tables-nested	*	pandoc's plain text runs the cells of a nested table together (Z00Z01Z10Z11)
pandoc	NumberingKinds-.*	*	pandoc numbers list items itself or leaves the labels out
pandoc	PngPictures-.*	[image]	pandoc's plain text shows a picture as [image]
pandoc	TextObjectsAndFootnotes-footnote	*	pandoc shows the footnote mark as a superscript digit (a¹b) and the note after the text
pandoc	TextObjectsAndFootnotes-symbol	*	pandoc 2.17 skips the ignorable {\*\fldrslt} group that holds a SYMBOL field's character
pandoc	TextUnderCodePages-emoji	*	pandoc 2.17 reads the two \u words of a character beyond the BMP as two lone surrogates
libreoffice	FieldModesAndFrames-(mode_[0-9]+_type_7|no_carry-over)	*	LibreOffice fills DATE and PAGE fields with today's date and its own page number
libreoffice	TextObjectsAndFootnotes-(page|page_reference)	*	LibreOffice fills PAGE and PAGEREF fields with its own page numbers
libreoffice	TextObjectsAndFootnotes-footnote	*	LibreOffice numbers the footnote itself beside the mark written before it (a11b)
libreoffice	objects	1	LibreOffice fills PAGE fields with its own page number
libreoffice	lists	a.	LibreOffice 7.4's text export numbers a second list level on from the first (2.), also with nine levels and \pard
libreoffice	lists	2.	the same
libreoffice	NumberingKinds-outline	a)	LibreOffice 7.4's text export numbers a second list level on from the first (2.)
libreoffice	NumberingKinds-outline	2.	the same
libreoffice	NumberingKinds-kind_[0-9]+	.	the body's number text of the ordinal, cardinal-text and ordinal-text kinds and of the bullet is their punctuation only; LibreOffice shows the numbers
libreoffice	NumberingKinds-kind_[0-9]+	1st.	the same
libreoffice	NumberingKinds-kind_[0-9]+	One.	the same
libreoffice	NumberingKinds-kind_[0-9]+	First.	the same
libreoffice	NumberingKinds-kind_[0-9]+	•	the same
TABLE
}

# Words: runs of non-blank characters after NFC; table rule tokens made of
# "-", "=", "+" and "|" only are dropped.
words() {
  python3 -c '
import sys, unicodedata, re
# utf-8-sig: LibreOffice starts its text export with a byte-order mark.
t = unicodedata.normalize("NFC", open(sys.argv[1], encoding="utf-8-sig", errors="replace").read())
for w in t.split():
    if re.fullmatch(r"[-=+|]+", w): continue
    print(w)' "$1"
}

convert() { # peer rtf txt
  case "$1" in
    # LibreOffice converts all fixtures in one start (below); each one's
    # text is taken from there.
    libreoffice) mv "$work/lo-out/$(basename "${2%.rtf}").txt" "$3" 2>/dev/null ;;
    abiword)     abiword --to=txt --to-name="$3" "$2" >/dev/null 2>&1 ;;
    pandoc)      pandoc -f rtf -t plain -o "$3" "$2" >/dev/null 2>&1 ;;
  esac
}

for peer in libreoffice abiword pandoc; do
  case "$peer" in libreoffice) cmd=soffice ;; *) cmd="$peer" ;; esac
  if ! command -v "$cmd" >/dev/null 2>&1; then
    echo "SKIP $peer: $cmd is not installed (not checked)"
    continue
  fi
  if [ "$peer" = libreoffice ]; then
    soffice "$lo_profile" --headless --convert-to "txt:Text (encoded):UTF8" \
      --outdir "$work/lo-out" "$work"/in/*.rtf >/dev/null 2>&1
  fi
  for rtf in "$work"/in/*.rtf; do
    name="$(basename "${rtf%.rtf}")"
    all="$(exceptions | awk -v p="$peer" -v f="$name" -F'\t' '$1==p && f ~ ("^(" $2 ")$") && $3=="*" {print $4; exit}')"
    if [ -n "$all" ]; then
      echo "SKIP $peer $name: $all"; continue
    fi
    out="$work/$peer/$name.txt"
    mkdir -p "$work/$peer"
    if ! convert "$peer" "$rtf" "$out" || [ ! -f "$out" ]; then
      echo "FAIL $peer $name: conversion failed"; status=1; continue
    fi
    drop="$(exceptions | awk -v p="$peer" -v f="$name" -F'\t' '$1==p && f ~ ("^(" $2 ")$") {print $3}')"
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
    libreoffice) soffice "$lo_profile" --headless --infilter="HTML (StarWriter)" \
                   --convert-to "txt:Text (encoded):UTF8" --outdir "$work/lo-out" "$2" >/dev/null 2>&1 &&
                 mv "$work/lo-out/$(basename "${2%.*}").txt" "$3" 2>/dev/null ;;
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

# ---- looks of RTF this writer wrote ----------------------------------------
# The documents of RtfPeerLooks (a numbered list, an outline of three levels,
# a table with cells merged down, characters on a shaded background) are
# written as RTF and opened by LibreOffice, which exports them as text and
# as XHTML. Each line of <name>.expect says which export must hold which
# text: the list numbers in the text, the merge as a rowspan and the shading
# as a background colour in the XHTML.
KESTO_RTF_LOOKS_DIR="$work/looks" QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='RtfPeerLooks.*' >"$work/looks.log" 2>&1 ||
  { cat "$work/looks.log"; echo "FAIL: the looks fixtures themselves fail"; exit 1; }
if ! command -v soffice >/dev/null 2>&1; then
  echo "SKIP looks libreoffice: soffice is not installed (not checked)"
else
  mkdir -p "$work/looks-txt" "$work/looks-html"
  soffice "$lo_profile" --headless --convert-to "txt:Text (encoded):UTF8" \
    --outdir "$work/looks-txt" "$work"/looks/*.rtf >/dev/null 2>&1
  soffice "$lo_profile" --headless --convert-to "html:XHTML Writer File:UTF8" \
    --outdir "$work/looks-html" "$work"/looks/*.rtf >/dev/null 2>&1
  for rtf in "$work"/looks/*.rtf; do
    name="$(basename "${rtf%.rtf}")"
    missing=""
    while IFS=$'\t' read -r kind text; do
      case "$kind" in
        txt)  out="$work/looks-txt/$name.txt" ;;
        html) out="$work/looks-html/$name.html" ;;
        *)    continue ;;
      esac
      # The XHTML export writes its styles with or without blanks.
      if ! tr -d ' ' <"$out" 2>/dev/null | grep -qF -- "$(printf '%s' "$text" | tr -d ' ')"; then
        missing="$missing
  $kind: $text"
      fi
    done <"$work/looks/$name.expect"
    if [ -z "$missing" ]; then
      echo "PASS looks libreoffice $name"
    else
      echo "FAIL looks libreoffice $name: missing$missing"; status=1
    fi
  done
fi

fi # not only the looks

# ---- Looks check ------------------------------------------------------------
# Source documents written by hand in LibreOffice's flat ODT
# (tests/peers/looks/*.fodt): headings with styles, serif and monospaced
# fonts, a table with merged cells and several paragraphs in a cell, a JPEG
# and a PNG picture, lists, a letter of three pages with header and footer,
# text in no font (the HTML defaults), framed and shaded paragraphs, body
# text whose size only the default style gives, a cell merged down beside
# rows of other boundaries, a list that goes on after another one,
# headings of an outline without numbers, lists nested three deep,
# preformatted lines, a definition list, code and spaced letters in the
# text, a centred table, a title page without the header of the other
# pages whose footers count the pages, and tab stops with a leader, line
# spacing, hanging indents and character effects (raised, lowered,
# underlined, struck, coloured, a larger size inside the line), a section
# of two columns, a table of sixty rows over two pages with a heading
# row, and cells aligned at top, middle and bottom beside a picture
# standing right; a letter of how lines are built and broken (line
# breaks inside a paragraph, runs of blanks, no-break spaces and hyphens
# near a line's end, soft hyphens in justified text, line spacing at
# least, exactly and proportional, a heading kept with the next paragraph
# before a page break, capitals by transformation, double, dotted and
# word-only underlines and a highlighted word); a school office's tables
# with double, thick coloured, dashed and dotted borders, a table indented
# 2 cm and one standing right, rows of exact and of least height, cells
# padded unequally and shaded, and paragraphs with a double line below or
# a thick line left; and a teacher's worksheet (a head line of underlined
# and dotted tab leaders, a fixed date, "Seite 1 von 1" in the footer,
# tasks numbered 1. with items a) below, a cloze of underlined blanks,
# check boxes in DejaVu Sans, a framed and shaded task, a table of points
# with a sum row and a footnote); a school's letterhead of two pages
# (a first page whose header holds the school's name large and coloured,
# a logo standing right and a line below, a header "Seite 2" with a page
# number on the next page, a footer on every page that is a table of three
# columns without borders in 8 pt under a thin line, a justified letter in
# 11 pt with a bold subject, a date at the right, a list with an en dash
# and two signatures side by side below tab leaders); the minutes of a
# staff conference (headings numbered 1., 1.1 and 1.1.1 by the chapter
# numbering, their styles based on one another with sizes in percent, a
# table of those present whose shaded heading row repeats on the next
# page, bullets "–" and "▪" in DejaVu Sans on two levels, items a) b) c) in
# a list that starts again after the page break, a bold dark red character
# style, a decision style indented with a line left in italics, a place
# and date standing right, body text at 115 % and "Seite N von M" in the
# footer); and a parents' letter for a class trip (dates on a tab stop in
# an indented block, a cut line of a dash leader after scissors, a reply
# slip of underscore leaders and check boxes in 10 pt, then a page break
# before a class list of 24 rows in 9 pt with a dark heading row in white
# bold, every second row shaded, check marks and a remark of two lines);
# and a parents' letter with notes (footnotes in the text, in a list item
# and in a table cell, endnotes in a list item and in a cell, a reference
# to a bookmarked heading's page and text in the text and in notes, and
# the page count in the text); and a school's handbook of some thirty
# pages (eight chapters with headings numbered over three levels, body
# text in a style without a size of its own, three tables with a heading
# row, one of 45 rows over two pages, three pictures in the text, the
# chapter's title in the header and "Seite X von Y" in the footer).
# LibreOffice made the RTF and HTML files committed beside them
# (KESTO_LOOKS_REMAKE=1 makes them again) and makes its PDF of each source
# at every run. Kesto opens each RTF and HTML
# file in its main window and exports it through the window's menu command
# "Als PDF speichern" (shell_test, case PeerLooks.ExportEveryDocumentOfTheFolder);
# looks.py judges the PDFs page by page (words with their font, weight,
# slant, size and place; pages; pictures; shading, borders and lines region
# by region) and prints one line per file, its differences below it, and a
# total. Any difference fails the run.
# AbiWord 3.0.5 and pandoc 2.17 wrote further files of the same sources:
# LibreOffice makes an ODT and a DOCX of each source, `abiword --to=rtf` and
# `--to=html` convert the ODT (<name>.abiword.rtf, <name>.abiword.html with
# its pictures in <name>.abiword.html_files), pandoc converts the DOCX to
# RTF and to standalone HTML (<name>.pandoc.rtf, <name>.pandoc.html with
# its pictures in <name>.pandoc_media); KESTO_LOOKS_REMAKE=1 makes them
# again too, each program only where it is installed. Their peer is
# LibreOffice's rendering of the very same file; where the file states no
# page set-up (pandoc's RTF has no paper size or margins, neither program's
# HTML an "@page" rule) LibreOffice gives it margins of its own (RTF 1 inch
# at the sides instead of RTF's 1.25 inches, HTML 2 cm instead of the
# window's 1 inch), so LibreOffice draws a copy of the file that states the
# set-up Kesto reads it with: RTF's default Letter paper with 1800 twips at
# the sides and 1440 at top and bottom, or the window's A4 with 2.54 cm all
# round. Such a file fails the run when it differs from that rendering.
# AbiWord writes each item of a list it took from the ODT without its
# numbering as a whole paragraph inside a list's number text group
# ({\listtext\pard ... \par}); LibreOffice leaves those items out, Kesto
# shows them, so that lists.abiword.rtf, html-nested-lists.abiword.rtf and
# list-continued.abiword.rtf differ from LibreOffice's rendering by them.
shell_bin="${KESTO_SHELL_TEST:-build/test/tests/shell_test}"
looks_src="tests/peers/looks"
# looks.py needs PyMuPDF (Debian's python3-fitz), which the system's Python
# has; another python3 first on the path may lack it.
looks_py=""
for py in /usr/bin/python3 python3; do
  if command -v "$py" >/dev/null 2>&1 && "$py" -c 'import fitz' 2>/dev/null; then looks_py="$py"; break; fi
done
if ! command -v soffice >/dev/null 2>&1; then
  echo "SKIP looks: soffice is not installed (not checked)"
elif [ -z "$looks_py" ]; then
  echo "SKIP looks: PyMuPDF is not installed (apt-get install python3-fitz; not checked)"
elif ! command -v pdftoppm >/dev/null 2>&1; then
  echo "SKIP looks: pdftoppm is not installed (poppler-utils; not checked)"
elif [ ! -x "$shell_bin" ]; then
  echo "SKIP looks: shell_test not found at $shell_bin (build it first)"
else
  looks="$work/looks"
  mkdir -p "$looks/lo"
  if [ "${KESTO_LOOKS_REMAKE:-0}" = 1 ]; then
    for fmt in rtf html; do
      soffice "$lo_profile" --headless --convert-to "$fmt" --outdir "$looks_src" \
        "$looks_src"/*.fodt >/dev/null 2>&1
    done
    remake="$work/remake"
    mkdir -p "$remake"
    soffice "$lo_profile" --headless --convert-to odt --outdir "$remake" "$looks_src"/*.fodt \
      >/dev/null 2>&1
    soffice "$lo_profile" --headless --convert-to docx --outdir "$remake" "$looks_src"/*.fodt \
      >/dev/null 2>&1
    src_dir="$(cd "$looks_src" && pwd)"
    if command -v abiword >/dev/null 2>&1; then
      rm -rf "$looks_src"/*.abiword.html_files
      for odt in "$remake"/*.odt; do
        name="$(basename "${odt%.odt}")"
        for fmt in rtf html; do
          abiword --to="$fmt" --to-name="$src_dir/$name.abiword.$fmt" "$odt" >/dev/null 2>&1 ||
            echo "FAIL looks: AbiWord made no $fmt of $name"
        done
      done
    else
      echo "SKIP looks remake abiword: abiword is not installed (its files are kept)"
    fi
    if command -v pandoc >/dev/null 2>&1; then
      rm -rf "$looks_src"/*.pandoc_media
      for docx in "$remake"/*.docx; do
        name="$(basename "${docx%.docx}")"
        pandoc -f docx -t rtf -s -o "$src_dir/$name.pandoc.rtf" "$docx" >/dev/null 2>&1 &&
          (cd "$src_dir" && pandoc -f docx -t html -s --metadata pagetitle="$name" \
            --extract-media="$name.pandoc_media" -o "$name.pandoc.html" "$docx" >/dev/null 2>&1) ||
          echo "FAIL looks: pandoc made no RTF or HTML of $name"
      done
    else
      echo "SKIP looks remake pandoc: pandoc is not installed (its files are kept)"
    fi
  fi
  soffice "$lo_profile" --headless --convert-to pdf --outdir "$looks/lo" "$looks_src"/*.fodt \
    >/dev/null 2>&1
  cp "$looks_src"/*.rtf "$looks_src"/*.html "$looks"/
  cp "$looks_src"/*_html_* "$looks"/ 2>/dev/null
  cp -r "$looks_src"/*.abiword.html_files "$looks_src"/*.pandoc_media "$looks"/ 2>/dev/null
  KESTO_LOOKS_DIR="$looks" KESTO_SOURCE_DIR="$PWD" QT_QPA_PLATFORM=offscreen \
    "$shell_bin" --gtest_filter='PeerLooks.*' \
    >"$work/looks.log" 2>&1 || { tail -n 30 "$work/looks.log"; echo "FAIL looks: Kesto's export failed"; status=1; }
  # LibreOffice's rendering of the very files Kesto opened: what LibreOffice
  # makes of the RTF and HTML it wrote. Whatever the file cannot carry (an
  # HTML page has no tab stops, no widow control, no header of the first
  # page only) is missing there as it is in Kesto's.
  mkdir -p "$looks/lo-file/rtf" "$looks/lo-file/html"
  # The files of AbiWord and pandoc go to LibreOffice from a folder of their
  # own: as they are, or as a copy that states the page set-up Kesto reads
  # them with (see above).
  other="$looks/other"
  mkdir -p "$other"
  cp -r "$looks_src"/*.abiword.html_files "$looks_src"/*.pandoc_media "$other"/ 2>/dev/null
  for f in "$looks"/*.abiword.* "$looks"/*.pandoc.*; do
    [ -f "$f" ] || continue
    case "$f" in
      *.rtf)
        if grep -q '\\margl[0-9]' "$f"; then cp "$f" "$other"/; else
          sed '1s/^{\\rtf1/{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440/' \
            "$f" >"$other/$(basename "$f")"
        fi ;;
      *.html)
        if grep -qi '@page' "$f"; then cp "$f" "$other"/; else
          sed '0,/<\/head>/s//<style>@page { size: 21cm 29.7cm; margin: 2.54cm }<\/style><\/head>/' \
            "$f" >"$other/$(basename "$f")"
        fi ;;
    esac
  done
  lo_rtf=() lo_html=()
  for f in "$looks"/*.rtf "$looks"/*.html; do
    case "$f" in
      *.abiword.* | *.pandoc.*) ;;
      *.rtf) lo_rtf+=("$f") ;;
      *) lo_html+=("$f") ;;
    esac
  done
  soffice "$lo_profile" --headless --convert-to pdf --outdir "$looks/lo-file/rtf" \
    "${lo_rtf[@]}" "$other"/*.rtf >/dev/null 2>&1
  soffice "$lo_profile" --headless --infilter="HTML (StarWriter)" --convert-to pdf \
    --outdir "$looks/lo-file/html" "${lo_html[@]}" "$other"/*.html >/dev/null 2>&1
  # Each file is judged twice: against LibreOffice's PDF of the author's
  # document (the source) and against its PDF of the same file. A file
  # fails the run when it differs from both; what differs from one only is
  # printed with the rest and counted in that one's total.
  : >"$work/looks.txt"
  : >"$work/looks-file.txt"
  for src in "$looks_src"/*.fodt; do
    name="$(basename "${src%.fodt}")"
    for fmt in rtf html; do
      kesto_pdf="$looks/kesto/$name.$fmt.pdf"
      if [ ! -f "$looks/lo/$name.pdf" ] || [ ! -f "$kesto_pdf" ]; then
        echo "DIFF $name.$fmt  a PDF is missing" | tee -a "$work/looks.txt"; status=1; continue
      fi
      "$looks_py" tests/peers/looks.py "$name.$fmt" "$looks/lo/$name.pdf" "$kesto_pdf" |
        tee -a "$work/looks.txt"
      if [ -f "$looks/lo-file/$fmt/$name.pdf" ]; then
        "$looks_py" tests/peers/looks.py "$name.$fmt" "$looks/lo-file/$fmt/$name.pdf" "$kesto_pdf" \
          >>"$work/looks-file.txt"
      else
        echo "DIFF $name.$fmt  LibreOffice made no PDF of the file" >>"$work/looks-file.txt"
      fi
    done
  done
  echo "---- the same files as LibreOffice draws them"
  cat "$work/looks-file.txt"
  echo "against the author's documents:"
  "$looks_py" tests/peers/looks.py --total <"$work/looks.txt"
  echo "against LibreOffice's rendering of the same files:"
  "$looks_py" tests/peers/looks.py --total <"$work/looks-file.txt"
  both="$(comm -12 <(grep '^DIFF' "$work/looks.txt" | awk '{print $2}' | sort -u) \
    <(grep '^DIFF' "$work/looks-file.txt" | awk '{print $2}' | sort -u))"
  if [ -n "$both" ]; then
    echo "FAIL looks: differ from both:" $both
    status=1
  else
    echo "PASS looks: every file is drawn as LibreOffice draws the author's document or the same file"
  fi

  # The files of AbiWord and pandoc, each against LibreOffice's rendering of
  # the same file (with the page set-up stated where the file gives none).
  : >"$work/looks-other.txt"
  for src in "$looks_src"/*.fodt; do
    name="$(basename "${src%.fodt}")"
    for prog in abiword pandoc; do
      for fmt in rtf html; do
        file="$name.$prog.$fmt"
        [ -f "$looks_src/$file" ] || continue
        kesto_pdf="$looks/kesto/$file.pdf"
        peer_pdf="$looks/lo-file/$fmt/$name.$prog.pdf"
        if [ ! -f "$kesto_pdf" ]; then
          echo "DIFF $file  Kesto made no PDF of the file" >>"$work/looks-other.txt"
        elif [ ! -f "$peer_pdf" ]; then
          echo "DIFF $file  LibreOffice made no PDF of the file" >>"$work/looks-other.txt"
        else
          "$looks_py" tests/peers/looks.py "$file" "$peer_pdf" "$kesto_pdf" >>"$work/looks-other.txt"
        fi
      done
    done
  done
  if [ -s "$work/looks-other.txt" ]; then
    echo "---- files of AbiWord and pandoc as LibreOffice draws them"
    cat "$work/looks-other.txt"
    echo "files of AbiWord and pandoc against LibreOffice's rendering of the same files:"
    "$looks_py" tests/peers/looks.py --total <"$work/looks-other.txt"
    differ="$(grep '^DIFF' "$work/looks-other.txt" | awk '{print $2}')"
    if [ -n "$differ" ]; then
      echo "FAIL looks: files of AbiWord and pandoc that differ from LibreOffice's rendering:" $differ
      status=1
    else
      echo "PASS looks: every file of AbiWord and pandoc is drawn as LibreOffice draws it"
    fi
  fi

  # ---- Saved by Kesto and opened again -----------------------------------
  # The window test above also saved each file in Kesto's own format and as
  # RTF, each web page also as a web page (what File > Save writes back into
  # it), opened them again through the window and exported them
  # (kesto/<file>.kestodoc.pdf, kesto/<file>.rtf.pdf, kesto/<file>.html.pdf).
  # Each must look as Kesto's first PDF of the file: looks.py --strict (the
  # same page count, every word on the same page within half a point, the
  # same font, weight, slant and size, pictures and regions alike). Four
  # comparisons run at a time.
  again="$work/looks-again"
  mkdir -p "$again"
  again_one() { # file format
    local first="$looks/kesto/$1.pdf" next="$looks/kesto/$1.$2.pdf"
    if [ ! -f "$first" ] || [ ! -f "$next" ]; then
      echo "DIFF $1.$2  a PDF is missing"
    else
      "$looks_py" tests/peers/looks.py --strict "$1.$2" "$first" "$next"
    fi >"$again/$1.$2.txt"
  }
  for f in "$looks"/*.rtf "$looks"/*.html; do
    formats="kestodoc rtf"
    case "$f" in *.html) formats="$formats html" ;; esac
    for fmt in $formats; do
      while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
      again_one "$(basename "$f")" "$fmt" &
    done
  done
  wait
  for fmt in kestodoc rtf html; do
    case "$fmt" in
      kestodoc) what="saved in Kesto's own format" ;;
      rtf) what="saved as RTF" ;;
      *) what="a web page saved as a web page" ;;
    esac
    cat "$again"/*."$fmt".txt >"$work/looks-again-$fmt.txt"
    echo "---- $what and opened again, against Kesto's first PDF"
    cat "$work/looks-again-$fmt.txt"
    echo "$what and opened again:"
    "$looks_py" tests/peers/looks.py --strict --total <"$work/looks-again-$fmt.txt"
    differ="$(grep '^DIFF' "$work/looks-again-$fmt.txt" | awk '{print $2}')"
    if [ -n "$differ" ]; then
      echo "FAIL looks: $what and opened again, not as before:" $differ
      status=1
    else
      echo "PASS looks: every file $what and opened again looks as before"
    fi
  done

  # ---- Read-back of Kesto's RTF ---------------------------------------------
  # The window test above also saved each file as RTF (kesto/<file>.rtf).
  # LibreOffice reads the original file and Kesto's RTF of it and exports
  # both as text and XHTML; readback.py compares the list labels, the
  # merged cells, the borders and the shading of the two. (LibreOffice's
  # files only: the read-back of the files of AbiWord and pandoc would take
  # the run well past five minutes.)
  rb="$looks/readback"
  mkdir -p "$rb/orig/txt" "$rb/orig/xhtml" "$rb/kesto"
  for f in "${lo_rtf[@]}" "${lo_html[@]}"; do
    cp "$f" "$rb/orig/$(basename "$f" | tr . _).${f##*.}"
    cp "$looks/kesto/$(basename "$f").rtf" "$rb/kesto/$(basename "$f" | tr . _).rtf" 2>/dev/null
  done
  for dir in orig kesto; do
    soffice "$lo_profile" --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$rb/$dir" \
      "$rb/$dir"/*_rtf.rtf "$rb/$dir"/*_html.rtf >/dev/null 2>&1
    soffice "$lo_profile" --headless --convert-to "html:XHTML Writer File:UTF8" --outdir "$rb/$dir" \
      "$rb/$dir"/*_rtf.rtf "$rb/$dir"/*_html.rtf >/dev/null 2>&1
  done
  for f in "$rb"/orig/*_html.html; do
    # LibreOffice's exports of an HTML original go beside it under other names.
    stem="$(basename "${f%.html}")"
    soffice "$lo_profile" --headless --infilter="HTML (StarWriter)" \
      --convert-to "txt:Text (encoded):UTF8" --outdir "$rb/orig/txt" "$f" >/dev/null 2>&1
    soffice "$lo_profile" --headless --infilter="HTML (StarWriter)" \
      --convert-to "html:XHTML Writer File:UTF8" --outdir "$rb/orig/xhtml" "$f" >/dev/null 2>&1
    mv "$rb/orig/txt/$stem.txt" "$rb/orig/$stem.txt" 2>/dev/null
    mv "$rb/orig/xhtml/$stem.html" "$rb/orig/$stem.xhtml" 2>/dev/null
  done
  : >"$work/readback.txt"
  for f in "$rb"/kesto/*.rtf; do
    stem="$(basename "${f%.rtf}")"
    orig_html="$rb/orig/$stem.html"
    [ -f "$rb/orig/$stem.xhtml" ] && orig_html="$rb/orig/$stem.xhtml"
    "$looks_py" tests/peers/readback.py "$stem" "$rb/orig/$stem.txt" "$orig_html" \
      "$rb/kesto/$stem.txt" "$rb/kesto/$stem.html" | tee -a "$work/readback.txt"
  done
  "$looks_py" tests/peers/readback.py --total <"$work/readback.txt"
  if grep -q '^DIFF' "$work/readback.txt"; then status=1; fi

  # ---- Kesto's RTF as LibreOffice draws it -----------------------------------
  # LibreOffice's PDF of Kesto's RTF of each file (without the pictures'
  # files beside it, as the RTF arrives elsewhere) against its PDF of the
  # file itself. A file that Kesto draws as LibreOffice draws it must come
  # through Kesto's RTF alike too: what differs then, the RTF lost or
  # misstated.
  mkdir -p "$rb/kesto-pdf"
  soffice "$lo_profile" --headless --convert-to pdf --outdir "$rb/kesto-pdf" "$rb"/kesto/*.rtf \
    >/dev/null 2>&1
  : >"$work/looks-rtf.txt"
  for f in "$rb"/kesto/*.rtf; do
    stem="$(basename "${f%.rtf}")"
    name="${stem%_*}"
    fmt="${stem##*_}"
    if [ -f "$rb/kesto-pdf/$stem.pdf" ]; then
      "$looks_py" tests/peers/looks.py "$name.$fmt" "$looks/lo-file/$fmt/$name.pdf" \
        "$rb/kesto-pdf/$stem.pdf" >>"$work/looks-rtf.txt"
    else
      echo "DIFF $name.$fmt  LibreOffice made no PDF of Kesto's RTF" >>"$work/looks-rtf.txt"
    fi
  done
  echo "---- Kesto's RTF of the files as LibreOffice draws it"
  cat "$work/looks-rtf.txt"
  echo "Kesto's RTF against LibreOffice's rendering of the same files:"
  "$looks_py" tests/peers/looks.py --total <"$work/looks-rtf.txt"
  lost="$(comm -12 <(grep '^PASS' "$work/looks-file.txt" | awk '{print $2}' | sort -u) \
    <(grep '^DIFF' "$work/looks-rtf.txt" | awk '{print $2}' | sort -u))"
  if [ -n "$lost" ]; then
    echo "FAIL looks of Kesto's RTF: drawn alike by Kesto, not through its RTF:" $lost
    status=1
  else
    echo "PASS looks of Kesto's RTF: every file Kesto draws alike comes through its RTF alike"
  fi
fi
exit $status
