#!/usr/bin/env python3
"""Looks check: judges Kesto's PDF of a document against LibreOffice's PDF of
the same source or of the same file, page by page.

  looks.py NAME PEER.pdf KESTO.pdf   prints PASS or DIFF for NAME with its
                                     figures, and under a DIFF one line per
                                     difference
  looks.py --total                   adds up the lines printed before (stdin)
  looks.py --strict ...              the same, for two PDFs of Kesto's that must
                                     be alike (a document saved and opened
                                     again against the first PDF of it): the
                                     same page count, words within
                                     STRICT_TOLERANCE points, font sizes and
                                     page sizes within STRICT_SIZE_STEP;
                                     pages drawn with the same content
                                     streams, fonts and picture data are
                                     not drawn again for the regions

Needs PyMuPDF (Debian's python3-fitz) and pdftoppm (poppler-utils).

What must agree:
- pages: the same count for a one-page document, within 3 % for longer
  ones; page sizes within SIZE_TOLERANCE;
- words: every word of the peer's pages stands on the same page of Kesto's
  PDF with its left edge and baseline within TOLERANCE points, in the same
  font family (metric twins count as one: Times New Roman and Liberation
  Serif, Arial and Liberation Sans, ...), weight, slant and size (within
  SIZE_STEP points); Kesto shows no word the peer does not; a tab's
  leader (LEADER or more equal dots, hyphens or underscores) is no word;
- pictures: as many per page (PyMuPDF's image list);
- everything else drawn (shading, borders, lines, pictures): the pages are
  drawn by pdftoppm at REGION_DPI and compared region by region (squares
  of REGION points) with the words' boxes of both files left out; a region
  whose mean colour differs by more than COLOUR_TOLERANCE (of 255, in any
  channel) from every region within one step around it in the other file,
  and from every mixture of two such regions side by side (an edge that
  lies a fraction of a region further on), is a difference. Neighbouring
  differing regions are reported as one.
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

import fitz  # PyMuPDF

TOLERANCE = 6.0  # points, for the left edge and the baseline of a word
SIZE_TOLERANCE = 1.5  # points, for page sizes (Kesto's pages are whole pixels at 96 dpi)
SIZE_STEP = 0.3  # points, for font sizes
PAGE_COUNT_SHARE = 0.03  # longer documents: page counts within 3 %
REGION = 6  # points, the side of a compared region
REGION_DPI = 72
COLOUR_TOLERANCE = 40
SHOWN = 12  # differences shown per kind and file
LEADER = 4  # equal leader characters in a row that make a tab's fill
LEADER_CHARS = ".-_\u00b7"
STRICT_TOLERANCE = 0.5  # points, --strict: words and page sizes
STRICT_SIZE_STEP = 0.05  # points, --strict: font sizes
STRICT = False  # --strict given

# Families drawn with the same metrics: the name a PDF gives and the
# name of its twin.
TWINS = {
    "timesnewroman": "liberationserif", "times": "liberationserif",
    "arial": "liberationsans", "helvetica": "liberationsans",
    "couriernew": "liberationmono", "courier": "liberationmono",
    "calibri": "carlito", "cambria": "caladea",
    # URW's twins, which fontconfig gives for Helvetica, Times and Courier
    # (the style words' "roman" and "ps" are already cut off their names).
    "nimbussans": "liberationsans", "nimbus": "liberationserif",
    "nimbusmono": "liberationmono",
}
STYLE_WORDS = re.compile(
    r"(bold|italic|oblique|regular|book|roman|medium|semibold|light|black|mt|ps|std)+$")


def family(font):
    """A comparable family name: no subset tag, style words or separators."""
    name = font.split("+", 1)[-1].lower()
    name = re.sub(r"[-_, ]", "", name)
    prev = None
    while prev != name:
        prev = name
        name = STYLE_WORDS.sub("", name) or prev
    return TWINS.get(name, name)


def is_bold(span, font):
    return bool(span["flags"] & 16) or "bold" in font.lower()


def is_italic(span, font):
    n = font.lower()
    return bool(span["flags"] & 2) or "italic" in n or "oblique" in n


def whole_font_names(page):
    """A span's font name -> the whole name of the page's font: PyMuPDF keeps
    31 characters of a name with its subset tag ("ABCDEF+LiberationSans-
    BoldItalic" gives a span "LiberationSans-BoldItali")."""
    out = {}
    for font in page.get_fonts():
        whole = font[3]
        out[whole[:31].split("+", 1)[-1]] = whole.split("+", 1)[-1]
    return out


class Word:
    __slots__ = ("text", "x", "base", "box", "family", "bold", "italic", "size")

    def __init__(self, text, x, base, box, span, font):
        self.text, self.x, self.base, self.box = text, x, base, box
        self.family = family(font)
        self.bold, self.italic = is_bold(span, font), is_italic(span, font)
        self.size = span["size"]

    def look(self):
        return (f"{self.family} {self.size:.1f}pt"
                f"{' bold' if self.bold else ''}{' italic' if self.italic else ''}")


def leader_runs(text):
    """(start, end) of each run of LEADER or more equal leader characters."""
    return [m.span() for m in re.finditer(
        r"([" + re.escape(LEADER_CHARS) + r"])\1{%d,}" % (LEADER - 1), text)]


def page_words(page):
    """The words of a page: runs of non-blank characters within a span.

    A tab's leader (a run of LEADER or more dots, hyphens, underscores or
    middle dots) is no word: how many of its characters fit depends on
    where the fill starts and ends, so it is cut out of the word it touches
    and left to the region comparison (its box is not masked)."""
    out = []
    names = whole_font_names(page)

    def add(chars, span):
        text = "".join(ch["c"] for ch in chars)
        cuts = leader_runs(text)
        parts, start = [], 0
        for a, b in cuts:
            parts.append(chars[start:a])
            start = b
        parts.append(chars[start:])
        for part in parts:
            if not part:
                continue
            x0 = min(ch["bbox"][0] for ch in part)
            box = (x0, min(ch["bbox"][1] for ch in part),
                   max(ch["bbox"][2] for ch in part),
                   max(ch["bbox"][3] for ch in part))
            out.append(Word("".join(ch["c"] for ch in part), x0, part[0]["origin"][1], box, span,
                            names.get(span["font"], span["font"])))

    for block in page.get_text("rawdict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                chars = []
                for c in span["chars"] + [None]:
                    if c is None or c["c"].isspace():
                        if chars:
                            add(chars, span)
                        chars = []
                    else:
                        chars.append(c)
    return out


def render(pdf, folder, tag):
    """Page number (from 1) -> (width, height, bytes of RGB) at REGION_DPI."""
    prefix = os.path.join(folder, tag)
    subprocess.run(["pdftoppm", "-r", str(REGION_DPI), pdf, prefix], check=True,
                   capture_output=True)
    pages = {}
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(re.escape(tag) + r"-0*(\d+)\.ppm", name)
        if not m:
            continue
        data = open(os.path.join(folder, name), "rb").read()
        # P6 header: magic, width, height, maximum, then the pixels.
        fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        w, h = int(fields.group(1)), int(fields.group(2))
        pages[int(m.group(1))] = (w, h, data[fields.end():])
    return pages


def regions(image, boxes):
    """Region (column, row) -> mean colour of its pixels outside the boxes,
    or None when the boxes cover most of it."""
    w, h, px = image
    scale = REGION_DPI / 72.0
    step = max(1, round(REGION * scale))
    masked = bytearray(w * h)
    for x0, y0, x1, y1 in boxes:
        a, b = max(0, int(x0 * scale) - 1), min(w, int(x1 * scale) + 2)
        for y in range(max(0, int(y0 * scale) - 1), min(h, int(y1 * scale) + 2)):
            masked[y * w + a:y * w + b] = b"\x01" * max(0, b - a)
    out = {}
    for row in range((h + step - 1) // step):
        for col in range((w + step - 1) // step):
            n, r, g, bl = 0, 0, 0, 0
            for y in range(row * step, min(h, (row + 1) * step)):
                base = y * w
                for x in range(col * step, min(w, (col + 1) * step)):
                    if masked[base + x]:
                        continue
                    i = (base + x) * 3
                    r += px[i]
                    g += px[i + 1]
                    bl += px[i + 2]
                    n += 1
            out[(col, row)] = (r // n, g // n, bl // n) if n * 2 >= step * step else None
    return out


def colour_differs(a, b):
    return max(abs(p - q) for p, q in zip(a, b)) > COLOUR_TOLERANCE


def blend_of(colour, a, b):
    """Whether `colour` is a mixture of `a` and `b` (within COLOUR_TOLERANCE):
    what a region shows that an edge between the two crosses."""
    d = [q - p for p, q in zip(a, b)]
    length = sum(v * v for v in d)
    if length == 0:
        return not colour_differs(colour, a)
    t = sum((c - p) * v for c, p, v in zip(colour, a, d)) / length
    t = min(1.0, max(0.0, t))
    return not colour_differs(colour, [p + t * v for p, v in zip(a, d)])


def unmatched_regions(mine, theirs):
    """Regions of `mine` that no region within one step around in `theirs`
    matches, nor a mixture of two such regions side by side: an edge (of a
    picture, a shading, a line) that lies a fraction of a region further
    on mixes the colours on its two sides in other shares."""
    bad = set()
    for (c, r), colour in mine.items():
        if colour is None:
            continue
        around = {(c + dc, r + dr): theirs.get((c + dc, r + dr))
                  for dc in (-1, 0, 1) for dr in (-1, 0, 1)}
        near = [n for n in around.values() if n is not None]
        if not near or not all(colour_differs(colour, n) for n in near):
            continue
        pairs = [(a, around.get((a[0] + 1, a[1])), around.get((a[0], a[1] + 1)))
                 for a in around]
        if any(around[a] is not None and n is not None and blend_of(colour, around[a], n)
               for a, right, below in pairs for n in (right, below)):
            continue
        bad.add((c, r))
    return bad


def groups(cells):
    """Neighbouring cells joined: a list of (bounding cells, one cell)."""
    cells, out = set(cells), []
    while cells:
        seed = cells.pop()
        todo, part = [seed], [seed]
        while todo:
            c, r = todo.pop()
            for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
                if n in cells:
                    cells.remove(n)
                    todo.append(n)
                    part.append(n)
        cols = [p[0] for p in part]
        rows = [p[1] for p in part]
        out.append(((min(cols), min(rows), max(cols), max(rows)), seed))
    return sorted(out, key=lambda g: (g[0][1], g[0][0]))


def compare_words(pw, kw, diffs):
    """Matches the peer's words with Kesto's; returns (present, placed, styled)."""
    present = placed = styled = 0
    used = set()
    by_text = defaultdict(list)
    for page, ws in kw.items():
        for i, w in enumerate(ws):
            by_text[w.text].append((page, i, w))
    for page in sorted(pw):
        for w in pw[page]:
            same_page = [(abs(k.x - w.x) + abs(k.base - w.base), i, k)
                         for p, i, k in by_text.get(w.text, []) if p == page and (p, i) not in used]
            if not same_page:
                elsewhere = [p for p, i, k in by_text.get(w.text, []) if (p, i) not in used]
                where = f" (on page {elsewhere[0]})" if elsewhere else ""
                diffs["word missing"].append(
                    f"page {page} \"{w.text}\" at {w.x:.1f},{w.base:.1f}{where}")
                continue
            present += 1
            _, i, k = min(same_page, key=lambda t: t[0])
            used.add((page, i))
            if abs(k.x - w.x) <= TOLERANCE and abs(k.base - w.base) <= TOLERANCE:
                placed += 1
            else:
                diffs["word placed"].append(
                    f"page {page} \"{w.text}\" at {k.x:.1f},{k.base:.1f}"
                    f" instead of {w.x:.1f},{w.base:.1f}")
            if (k.family, k.bold, k.italic) == (w.family, w.bold, w.italic) and \
                    abs(k.size - w.size) <= SIZE_STEP:
                styled += 1
            else:
                diffs["word look"].append(
                    f"page {page} \"{w.text}\" {k.look()} instead of {w.look()}")
    for page, ws in kw.items():
        for i, k in enumerate(ws):
            if (page, i) not in used:
                diffs["word extra"].append(f"page {page} \"{k.text}\" at {k.x:.1f},{k.base:.1f}")
    return present, placed, styled


def same_drawing(a, b):
    """Whether two PDFs have the same pages drawn with the same content
    streams, fonts and picture data (their other objects may differ)."""
    if a.page_count != b.page_count:
        return False
    for i in range(a.page_count):
        pa, pb = a[i], b[i]
        if pa.rect != pb.rect or pa.read_contents() != pb.read_contents():
            return False
        if [f[3] for f in pa.get_fonts()] != [f[3] for f in pb.get_fonts()]:
            return False
        ia, ib = pa.get_images(), pb.get_images()
        if len(ia) != len(ib) or any(a.xref_stream_raw(x[0]) != b.xref_stream_raw(y[0])
                                     for x, y in zip(ia, ib)):
            return False
    return True


def compare(name, peer, kesto):
    p, k = fitz.open(peer), fitz.open(kesto)
    diffs = defaultdict(list)
    pn, kn = p.page_count, k.page_count
    if (pn <= 1 and pn != kn) or (pn > 1 and abs(pn - kn) > PAGE_COUNT_SHARE * pn) or \
            (STRICT and pn != kn):
        diffs["pages"].append(f"{kn} pages instead of {pn}")
    for i in range(min(pn, kn)):
        a, b = p[i].rect, k[i].rect
        if abs(a.width - b.width) > SIZE_TOLERANCE or abs(a.height - b.height) > SIZE_TOLERANCE:
            diffs["page size"].append(f"page {i + 1} {b.width:.1f}x{b.height:.1f}"
                                      f" instead of {a.width:.1f}x{a.height:.1f}")
    pw = {i + 1: page_words(p[i]) for i in range(pn)}
    kw = {i + 1: page_words(k[i]) for i in range(kn)}
    total = sum(len(ws) for ws in pw.values())
    present, placed, styled = compare_words(pw, kw, diffs)
    pi = sum(len(p[i].get_images()) for i in range(pn))
    ki = sum(len(k[i].get_images()) for i in range(kn))
    for i in range(min(pn, kn)):
        a, b = len(p[i].get_images()), len(k[i].get_images())
        if a != b:
            diffs["pictures"].append(f"page {i + 1} {b} pictures instead of {a}")
    with tempfile.TemporaryDirectory() as folder:
        # Two PDFs of Kesto's that draw every page with the same operators,
        # fonts and pictures draw the same regions: no need to draw them.
        pimg = kimg = {}
        if not (STRICT and same_drawing(p, k)):
            pimg, kimg = render(peer, folder, "peer"), render(kesto, folder, "kesto")
        for page in range(1, min(pn, kn) + 1):
            if page not in pimg or page not in kimg:
                continue
            boxes = [w.box for w in pw.get(page, []) + kw.get(page, [])]
            pr, kr = regions(pimg[page], boxes), regions(kimg[page], boxes)
            bad = unmatched_regions(pr, kr) | unmatched_regions(kr, pr)
            for (c0, r0, c1, r1), seed in groups(bad):
                diffs["region"].append(
                    f"page {page} {c0 * REGION}-{(c1 + 1) * REGION} x {r0 * REGION}-"
                    f"{(r1 + 1) * REGION} pt: Kesto {kr.get(seed)}, peer {pr.get(seed)}")
    count = sum(len(v) for v in diffs.values())
    print(f"{'DIFF' if count else 'PASS'} {name:34s} pages {pn}/{kn}"
          f" words present {present}/{total} placed {placed}/{total} styled {styled}/{total}"
          f" pictures {pi}/{ki} regions {len(diffs['region'])}")
    for kind, lines in diffs.items():
        for line in lines[:SHOWN]:
            print(f"    {kind}: {line}")
        if len(lines) > SHOWN:
            print(f"    {kind}: ... {len(lines) - SHOWN} more")


def add_up(lines):
    files = passed = present = placed = styled = total = regions_ = 0
    for l in lines:
        m = re.search(r"^(PASS|DIFF) .* words present (\d+)/(\d+) placed (\d+)/\d+ styled (\d+)/\d+"
                      r" .* regions (\d+)", l)
        if not m:
            continue
        files += 1
        passed += m.group(1) == "PASS"
        present += int(m.group(2))
        total += int(m.group(3))
        placed += int(m.group(4))
        styled += int(m.group(5))
        regions_ += int(m.group(6))
    print(f"TOTAL {files} files, {passed} alike; words present {present}/{total},"
          f" placed within {TOLERANCE:g} pt {placed}/{total}, same look {styled}/{total};"
          f" differing regions {regions_}")


def be_strict():
    global STRICT, TOLERANCE, SIZE_TOLERANCE, SIZE_STEP
    STRICT = True
    TOLERANCE = SIZE_TOLERANCE = STRICT_TOLERANCE
    SIZE_STEP = STRICT_SIZE_STEP


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--strict"]:
        be_strict()
        args = args[1:]
    if args[:1] == ["--total"]:
        add_up(sys.stdin.read().splitlines())
    else:
        compare(*args[:3])
