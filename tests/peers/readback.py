#!/usr/bin/env python3
"""Read-back check: what LibreOffice reads of Kesto's RTF of a document
against what it reads of the document itself.

  readback.py NAME ORIGINAL.txt ORIGINAL.html KESTO.txt KESTO.html
      prints PASS or DIFF for NAME with its figures, and under a DIFF one
      line per difference
  readback.py --total      adds up the lines printed before (stdin)

The .txt files are LibreOffice's text export, the .html files its XHTML
export, of the original file (the RTF or HTML file Kesto opened) and of the
RTF Kesto saved of it. What must agree:
- numbers: the list labels ("1.", "a)", "iii.", bullets) that start the
  lines of the text export, in order;
- merges: the cells spanning rows ("rowspan") and columns ("colspan") of
  the XHTML export, with their spans;
- boxes: the borders the XHTML export draws (each side with its style,
  once per distinct rule), by kind of element;
- shading: the background colours the XHTML export gives, by kind of
  element.
"""
import re
import sys
from collections import Counter

LABEL = re.compile(r"^\s*((?:\d+|[a-zA-Z]|[ivxlcIVXLC]+)[.)]|[•◦▪■□●○–-])(?=\s)")
SPAN = re.compile(r"<(td|th)\b[^>]*?\b(rowspan|colspan)=\"(\d+)\"", re.I)
ELEMENT = re.compile(r"<(p|td|th|table|div|span|h[1-6]|li)\b([^>]*)>", re.I)
STYLE = re.compile(r"style=\"([^\"]*)\"", re.I)
CLASS = re.compile(r"class=\"([^\"]*)\"", re.I)
RULE = re.compile(r"\.([\w-]+)\s*\{([^}]*)\}")
NUMBER = re.compile(r"\s*(\d*\.?\d+)")
# LibreOffice keeps what it cannot read of an HTML file's head (a "meta"
# with a date it does not know) as notes, which its XHTML export shows in
# elements of this class on a yellow ground: they are no shading of the
# document.
OWN_NOTES = "annotation_style_by_filter"
SHOWN = 12


def read(path):
    try:
        with open(path, encoding="utf-8-sig", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def labels(text):
    out = []
    for line in text.splitlines():
        m = LABEL.match(line)
        if m:
            out.append(m.group(1))
    return out


def declarations(style):
    out = {}
    for part in style.split(";"):
        if ":" in part:
            k, v = part.split(":", 1)
            out[k.strip().lower()] = " ".join(v.lower().split())
    return out


def is_zero(value):
    """A length of nothing ("0", "0in", "0.000cm"); "0.0265cm" is a line."""
    m = NUMBER.match(value)
    return bool(m) and float(m.group(1)) == 0


def looks(html):
    """Merges, borders and backgrounds of the XHTML export."""
    classes = {m.group(1): declarations(m.group(2)) for m in RULE.finditer(html)}
    spans = Counter()
    for m in SPAN.finditer(html):
        if int(m.group(3)) > 1:
            spans[f"{m.group(1).lower()} {m.group(2).lower()}={m.group(3)}"] += 1
    borders, shading = Counter(), Counter()
    for m in ELEMENT.finditer(html):
        tag, attrs = m.group(1).lower(), m.group(2)
        decl = {}
        c = CLASS.search(attrs)
        if c and OWN_NOTES in c.group(1).split():
            continue
        if c:
            for name in c.group(1).split():
                decl.update(classes.get(name, {}))
        s = STYLE.search(attrs)
        if s:
            decl.update(declarations(s.group(1)))
        kind = "cell" if tag in ("td", "th") else tag
        # A paragraph that holds those notes is exported as a "div": it is
        # the paragraph still.
        if tag == "div" and html.startswith("<span", m.end()) and \
                OWN_NOTES in html[m.end():html.find(">", m.end())]:
            kind = "p"
        for k, v in decl.items():
            if k.startswith("border") and k != "border-collapse" and "none" not in v \
                    and not is_zero(v):
                borders[f"{kind} {k}"] += 1
            if k in ("background", "background-color") and "transparent" not in v:
                col = re.search(r"#[0-9a-f]{6}", v)
                if col and col.group(0) != "#ffffff":
                    shading[f"{kind} {col.group(0)}"] += 1
    return spans, borders, shading


def compare(name, want_txt, want_html, got_txt, got_html):
    for what, text in (("original's text", want_txt), ("original's XHTML", want_html),
                       ("Kesto RTF's text", got_txt), ("Kesto RTF's XHTML", got_html)):
        if text is None:
            print(f"DIFF {name}: {what} is missing")
            return
    diffs = []
    a, b = labels(want_txt), labels(got_txt)
    if a != b:
        diffs.append(f"  numbers: {' '.join(a) or '-'}  ->  {' '.join(b) or '-'}")
    wa, wb = looks(want_html), looks(got_html)
    for kind, ca, cb in zip(("merges", "boxes", "shading"), wa, wb):
        for key in sorted(set(ca) | set(cb)):
            if kind == "boxes":
                # A rule drawn is kept when the element still has it; how
                # often the export repeats it per element may differ.
                if (ca[key] > 0) != (cb[key] > 0):
                    diffs.append(f"  {kind}: {key}: {ca[key]} -> {cb[key]}")
            elif ca[key] != cb[key]:
                diffs.append(f"  {kind}: {key}: {ca[key]} -> {cb[key]}")
    figures = (f"labels {len(a)}/{len(b)}, merges {sum(wa[0].values())}/{sum(wb[0].values())}, "
               f"borders {len(wa[1])}/{len(wb[1])}, shading {sum(wa[2].values())}/"
               f"{sum(wb[2].values())}")
    if diffs:
        print(f"DIFF {name}: {figures}")
        for d in diffs[:SHOWN]:
            print(d)
        if len(diffs) > SHOWN:
            print(f"  ... and {len(diffs) - SHOWN} more")
    else:
        print(f"PASS {name}: {figures}")


def total():
    lines = sys.stdin.read().splitlines()
    passed = sum(1 for l in lines if l.startswith("PASS"))
    failed = sum(1 for l in lines if l.startswith("DIFF"))
    print(f"read-back: {passed} passed, {failed} with differences")


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--total":
        total()
        return 0
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    compare(sys.argv[1], *(read(p) for p in sys.argv[2:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
