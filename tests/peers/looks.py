#!/usr/bin/env python3
"""Looks check: compares Kesto's PDF of a document with LibreOffice's PDF of
the same source, page by page, through Debian's PDF tools.

  looks.py NAME PEER.pdf KESTO.pdf   prints one line of figures for NAME
  looks.py --total LINE...           adds up lines printed before

Figures: page count and page sizes (pdfinfo), the font classes used
(pdffonts: serif, sans, mono), images per page (pdfimages -list), and the
words of each page with their boxes (pdftotext -bbox): a word is present when
the same word stands on the same page of Kesto's PDF, placed when one such
word also has its left edge and its baseline within TOLERANCE points.
"""
import re
import subprocess
import sys
from collections import Counter, defaultdict
from html import unescape

TOLERANCE = 6.0  # points, for the left edge and the baseline of a word
SIZE_TOLERANCE = 1.5  # points, for page sizes (Kesto's pages are whole pixels at 96 dpi)


def run(*args):
    r = subprocess.run(args, capture_output=True, text=True, errors="replace")
    return r.stdout if r.returncode == 0 else ""


def pages(pdf):
    info = run("pdfinfo", pdf)
    m = re.search(r"^Pages:\s+(\d+)", info, re.M)
    n = int(m.group(1)) if m else 0
    sizes = re.findall(r"^Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+)",
                       run("pdfinfo", "-f", "1", "-l", str(max(n, 1)), pdf), re.M)
    return n, [(float(w), float(h)) for w, h in sizes]


def font_class(name):
    n = name.split("+", 1)[-1].lower()
    if any(k in n for k in ("mono", "courier", "consol", "fixed")):
        return "mono"
    if "sans" in n or any(k in n for k in ("arial", "helvetica", "carlito", "calibri", "verdana")):
        return "sans"
    if any(k in n for k in ("serif", "times", "roman", "georgia", "cambria", "caladea")):
        return "serif"
    return "other"


def fonts(pdf):
    lines = run("pdffonts", pdf).splitlines()[2:]
    return sorted({font_class(l.split()[0]) for l in lines if l.split()})


def images(pdf):
    per_page = Counter()
    for l in run("pdfimages", "-list", pdf).splitlines()[2:]:
        f = l.split()
        if len(f) > 2 and f[2] == "image":
            per_page[int(f[0])] += 1
    return per_page


def words(pdf):
    """Page number -> list of (word, left, baseline)."""
    out = defaultdict(list)
    page = 0
    for l in run("pdftotext", "-bbox", pdf, "-").splitlines():
        if "<page " in l:
            page += 1
            continue
        m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>', l)
        if m:
            out[page].append((unescape(m.group(5)), float(m.group(1)), float(m.group(4))))
    return out


def compare(name, peer, kesto):
    pn, psizes = pages(peer)
    kn, ksizes = pages(kesto)
    pf, kf = fonts(peer), fonts(kesto)
    pi, ki = images(peer), images(kesto)
    pw, kw = words(peer), words(kesto)
    total = present = placed = 0
    for page, ws in pw.items():
        theirs = defaultdict(list)
        for w, x, y in kw.get(page, []):
            theirs[w].append((x, y))
        for w, x, y in ws:
            total += 1
            if theirs.get(w):
                present += 1
                if any(abs(x - a) <= TOLERANCE and abs(y - b) <= TOLERANCE for a, b in theirs[w]):
                    placed += 1
    same_sizes = pn == kn and len(psizes) == len(ksizes) and all(
        abs(a[0] - b[0]) <= SIZE_TOLERANCE and abs(a[1] - b[1]) <= SIZE_TOLERANCE
        for a, b in zip(psizes, ksizes))
    ok = (pn == kn and same_sizes and pf == kf and sum(pi.values()) == sum(ki.values())
          and present == total)
    print(f"{'PASS' if ok else 'DIFF'} {name:28s} pages {pn}/{kn} sizes {'same' if same_sizes else 'differ'}"
          f" fonts {','.join(pf) or '-'}/{','.join(kf) or '-'}"
          f" images {sum(pi.values())}/{sum(ki.values())}"
          f" words present {present}/{total} placed {placed}/{total}")


def add_up(lines):
    files = passed = present = placed = total = 0
    for l in lines:
        m = re.search(r"^(PASS|DIFF) .* words present (\d+)/(\d+) placed (\d+)/", l)
        if not m:
            continue
        files += 1
        passed += m.group(1) == "PASS"
        present += int(m.group(2))
        total += int(m.group(3))
        placed += int(m.group(4))
    print(f"TOTAL {files} files, {passed} alike; words present {present}/{total}, "
          f"placed within {TOLERANCE:g} pt {placed}/{total}")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--total"]:
        add_up(sys.stdin.read().splitlines())
    else:
        compare(*sys.argv[1:4])
