#!/usr/bin/env python3
"""Composes the engine's SVG icon sheet (run once; its output is committed).

The sheet is 480 x 1008 units: 10 columns by 21 rows of 48 x 48 cells, glyph
n in column n mod 10 and row n div 10, numbered as the toolbar's button
table numbers its glyphs. Glyphs come from the scalable symbolic icons of
adwaita-icon-theme 43 (taken under its LGPL-3 option; see README) where the
set has a fitting icon, and are drawn here where it has none.

    python3 compose_icon_sheet.py [icon theme folder]

writes icon_sheet.svg (readable) and WPICONSVGCMP (the same, zlib
compressed), both beside this script.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
THEME = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/icons/Adwaita/scalable"
SVG_NS = "http://www.w3.org/2000/svg"
INK = "#2e3436"
BLUE = "#3584e4"
RED = "#e01b24"
GREEN = "#26a269"
GREY = "#9a9996"

# glyph number -> theme icon (folder/name without "-symbolic.svg")
THEME_ICONS = {
    4: "actions/format-text-plaintext",
    5: "actions/format-text-bold",
    7: "actions/format-text-underline",
    8: "actions/format-text-italic",
    11: "actions/format-text-strikethrough",
    24: "actions/format-justify-left",
    25: "actions/format-justify-center",
    26: "actions/format-justify-right",
    27: "actions/format-justify-fill",
    28: "actions/view-list-bullet",
    29: "actions/view-list-ordered",
    34: "actions/format-indent-less",
    35: "actions/format-indent-more",
    41: "actions/document-page-setup",
    48: "actions/document-properties",
    55: "actions/document-open",
    56: "ui/window-close",
    62: "actions/edit-find",
    64: "actions/edit-find-replace",
    65: "actions/document-save",
    66: "actions/edit-undo",
    67: "actions/edit-redo",
    69: "actions/edit-cut",
    70: "actions/edit-paste",
    71: "actions/edit-copy",
    72: "actions/edit-select",
    73: "actions/edit-delete",
    74: "actions/edit-select-all",
    75: "actions/application-exit",
    77: "actions/document-new",
    83: "actions/insert-image",
    102: "actions/document-print",
    103: "devices/printer",
    104: "actions/document-print-preview",
    109: "actions/tools-check-spelling",
    111: "actions/error-correct",
    164: "actions/go-first",
    165: "actions/go-previous",
    166: "actions/go-next",
    167: "actions/go-last",
    168: "actions/list-add",
    169: "actions/list-remove",
    170: "actions/document-edit",
    171: "actions/process-stop",
    173: "actions/object-select",
    179: "actions/go-down",
    180: "actions/go-up",
    182: "actions/view-conceal",
    17: "status/changes-prevent",
    187: "actions/format-text-rich",
    188: "actions/mail-send",
}


def text(x, y, s, size=22, weight="bold", fill=INK, family="DejaVu Sans", anchor_mid=False):
    # The renderer places text at its first glyph's origin; centring is
    # done here by a rough width estimate.
    if anchor_mid:
        x = x - len(s) * size * 0.31
    return (f'<text x="{x:.1f}" y="{y}" font-family="{family}" font-size="{size}" '
            f'font-weight="{700 if weight == "bold" else 400}" fill="{fill}">{s}</text>')


def rect(x, y, w, h, fill=INK, stroke=None, sw=2):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}"{s}/>'


def line(x1, y1, x2, y2, color=INK, sw=3):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{color}" '
            f'stroke-width="{sw}"/>')


def path(d, fill=INK, stroke=None, sw=3):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<path d="{d}" fill="{fill}"{s}/>'


def page(extra=""):
    """A sheet of paper with a folded corner."""
    return path("M10,4 h20 l10,10 v30 h-30 z", fill="none", stroke=INK, sw=3) + \
        path("M30,4 v10 h10", fill="none", stroke=INK, sw=2) + extra


def grid(highlight=None, dashed=False, cells=3):
    """A 3 x 3 table with optional highlighted cells."""
    out = []
    step = 36 / cells
    if highlight:
        for (cx, cy) in highlight:
            out.append(rect(6 + cx * step, 6 + cy * step, step, step, fill=BLUE))
    color = GREY if dashed else INK
    for i in range(cells + 1):
        p = 6 + i * step
        out.append(line(6, p, 42, p, color, 2))
        out.append(line(p, 6, p, 42, color, 2))
    return "".join(out)


def borders(sides):
    """A grey grid with the named border lines drawn strong."""
    out = [grid(dashed=True)]
    strong = {"left": (6, 6, 6, 42), "right": (42, 6, 42, 42), "top": (6, 6, 42, 6),
              "bottom": (6, 42, 42, 42), "vinner": (24, 6, 24, 42), "hinner": (6, 24, 42, 24)}
    for s in sides:
        out.append(line(*strong[s], INK, 5))
    return "".join(out)


def color_bar(symbol):
    """A symbol over the bar a colour button fills with its colour."""
    return symbol + rect(4, 37, 40, 8, fill="none", stroke=INK, sw=2)


def columns(n):
    if n == 0:
        return "".join(line(8, y, 40, y, INK, 3) for y in range(10, 42, 6))
    w = (32 - (n - 1) * 4) / n
    out = []
    for c in range(n):
        x0 = 8 + c * (w + 4)
        for y in range(10, 42, 6):
            out.append(line(x0, y, x0 + w, y, INK, 3))
    return "".join(out)


def table_with(sign, vertical):
    out = [grid()]
    if vertical:
        out.append(rect(30, 6, 12, 36, fill=BLUE if sign == "+" else RED))
    else:
        out.append(rect(6, 30, 36, 12, fill=BLUE if sign == "+" else RED))
    out.append(grid())
    bx, by = (36, 36)
    out.append(f'<circle cx="{bx}" cy="{by}" r="9" fill="white" stroke="{INK}" stroke-width="2"/>')
    out.append(line(bx - 5, by, bx + 5, by, INK, 3))
    if sign == "+":
        out.append(line(bx, by - 5, bx, by + 5, INK, 3))
    return "".join(out)


def arrows(vertical):
    if vertical:
        return page(path("M25,14 l-6,7 h12 z M25,36 l-6,-7 h12 z", fill=BLUE))
    return page(path("M13,25 l7,-6 v12 z M37,25 l-7,-6 v12 z", fill=BLUE))


def magnifier(sign):
    """A magnifying glass, with a plus or minus in its lens."""
    out = [f'<circle cx="19" cy="19" r="12" fill="none" stroke="{INK}" stroke-width="4"/>',
           line(28, 28, 42, 42, INK, 6)]
    if sign:
        out.append(line(13, 19, 25, 19, INK, 3))
    if sign == "+":
        out.append(line(19, 13, 19, 25, INK, 3))
    return "".join(out)


def link_chain():
    """Two chain links across a line of text."""
    return (f'<ellipse cx="17" cy="24" rx="11" ry="6" fill="none" stroke="{BLUE}" '
            f'stroke-width="4" transform="rotate(-45 17 24)"/>'
            f'<ellipse cx="31" cy="24" rx="11" ry="6" fill="none" stroke="{BLUE}" '
            f'stroke-width="4" transform="rotate(-45 31 24)"/>' + line(4, 44, 44, 44, INK, 3))


OWN = {
    12: text(6, 36, "x", 28) + text(26, 22, "2", 18, fill=BLUE),
    13: text(6, 30, "x", 28) + text(26, 42, "2", 18, fill=BLUE),
    18: text(4, 38, "\u00b6", 34) + rect(28, 28, 16, 14, fill=GREY) +
        path("M31,28 v-5 a5,5 0 0 1 10,0 v5", fill="none", stroke=GREY, sw=3),
    36: path("M8,8 h-4 v32 h4", fill="none", stroke=BLUE, sw=3) +
        "".join(line(12, y, 42, y, INK, 3) for y in (12, 20, 28, 36)),
    40: text(4, 36, "ab", 24, weight="normal") + text(32, 20, "1", 16, fill=BLUE) +
        line(4, 44, 44, 44, GREY, 2),
    42: page(rect(13, 9, 24, 8, fill=BLUE) + line(14, 26, 36, 26, INK, 2) +
             line(14, 32, 36, 32, INK, 2)),
    43: path("M6,10 a4,4 0 1 0 0.1,0 z M6,24 a4,4 0 1 0 0.1,0 z", fill=BLUE) +
        line(16, 12, 44, 12) + line(22, 26, 44, 26) + text(16, 44, "...", 18),
    49: text(24, 38, "\u03a9", 32, anchor_mid=True),
    50: text(4, 34, "f", 30, weight="normal", family="DejaVu Serif") +
        text(20, 38, "x", 24, fill=BLUE),
    52: page(text(25, 36, "#", 20, anchor_mid=True)),
    54: rect(8, 8, 32, 32, fill="none", stroke=INK, sw=5) + rect(16, 16, 16, 16, fill=GREY),
    80: color_bar(text(24, 32, "\u00b6", 30, anchor_mid=True)),
    81: color_bar(text(24, 32, "A", 30, anchor_mid=True)),
    82: color_bar(path("M14,30 l14,-22 l8,5 l-14,22 z", fill=INK) +
                  path("M14,30 l8,5 l-10,0 z", fill=GREY)),
    90: columns(0),
    91: columns(2),
    92: columns(3),
    97: arrows(False),
    98: arrows(True),
    110: path("M6,30 l6,8 l10,-18", fill="none", stroke=INK, sw=4) +
         f'<circle cx="34" cy="16" r="8" fill="none" stroke="{BLUE}" stroke-width="5"/>' +
         f'<circle cx="34" cy="16" r="2" fill="{BLUE}"/>' +
         text(4, 20, "abc", 12),
    113: borders([]),
    114: borders(["vinner", "hinner"]),
    115: borders(["left", "right", "top", "bottom", "vinner", "hinner"]),
    116: borders(["left", "right", "top", "bottom"]),
    119: borders(["left"]),
    120: borders(["top"]),
    121: borders(["right"]),
    122: borders(["bottom"]),
    127: grid(highlight=[(0, 1), (1, 1), (2, 1)]),
    128: grid(highlight=[(1, 0), (1, 1), (1, 2)]),
    131: grid(highlight=[(0, 1), (1, 1)]) + rect(7, 19, 22, 10, fill=BLUE),
    133: grid() + line(12, 24, 36, 24, RED, 3) + path("M12,24 l6,-5 v10 z M36,24 l-6,-5 v10 z",
                                                       fill=RED),
    136: table_with("+", False),
    137: table_with("-", False),
    138: table_with("-", True),
    139: table_with("+", True),
    140: grid(highlight=[(0, 0), (1, 0), (2, 0)]) +
         f'<circle cx="38" cy="38" r="9" fill="white" stroke="{INK}" stroke-width="2"/>' +
         line(33, 38, 43, 38) + line(38, 33, 38, 43),
    146: page(rect(4, 22, 30, 14, fill=RED) + text(6, 33, "PDF", 11, fill="white")),
    181: text(2, 34, "{\\}", 24),
    183: page(text(25, 36, "\u03a3", 20, anchor_mid=True)),
    19: link_chain(),
    105: magnifier("-"),
    106: magnifier("+"),
    184: magnifier("") + path("M33,6 h12 l-6,7 z", fill=BLUE),
    185: text(4, 40, "A", 32) + path("M34,22 l6,-10 l6,10 z", fill=BLUE),
    186: text(4, 40, "A", 24) + path("M32,12 l6,10 l6,-10 z", fill=BLUE),
    189: rect(4, 6, 40, 8, fill=BLUE) + rect(4, 18, 40, 12, fill="none", stroke=INK, sw=2) +
         line(8, 24, 40, 24, INK, 2) + rect(4, 34, 40, 8, fill=GREEN),
    190: text(24, 36, "AB", 24, anchor_mid=True),
    191: text(24, 36, "ab", 26, weight="normal", anchor_mid=True),
}

# The glyph numbers of the toolbar's button table.
GLYPHS = sorted(set(THEME_ICONS) | set(OWN))


def theme_icon(name, prefix):
    tree = ET.parse(os.path.join(THEME, name + "-symbolic.svg"))
    root = tree.getroot()
    vb = root.get("viewBox", "0 0 16 16").replace(",", " ").split()
    w, h = float(vb[2]), float(vb[3])
    body = []
    for child in root:
        body.append(ET.tostring(child, encoding="unicode"))
    s = "".join(body)
    s = re.sub(r'\sxmlns(:\w+)?="[^"]*"', "", s)
    s = s.replace("ns0:", "").replace("svg:", "")
    # Ids of different icons must not meet.
    s = re.sub(r'id="([^"]+)"', lambda m: f'id="{prefix}{m.group(1)}"', s)
    s = re.sub(r'url\(#([^)]+)\)', lambda m: f'url(#{prefix}{m.group(1)})', s)
    s = re.sub(r'href="#([^"]+)"', lambda m: f'href="#{prefix}{m.group(1)}"', s)
    scale = 40.0 / max(w, h)
    return f'<g transform="translate(4,4) scale({scale:g})">{s}</g>'


def main():
    ET.register_namespace("", SVG_NS)
    cells = []
    for n in GLYPHS:
        x, y = (n % 10) * 48, (n // 10) * 48
        if n in THEME_ICONS:
            body = theme_icon(THEME_ICONS[n], f"g{n}_")
        else:
            body = OWN[n]
        cells.append(f'<g id="glyph{n}" transform="translate({x},{y})">{body}</g>')
    svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="480" height="1008" viewBox="0 0 480 1008">\n' + "\n".join(cells) + "\n</svg>\n")
    with open(os.path.join(HERE, "icon_sheet.svg"), "w", encoding="utf-8") as f:
        f.write(svg)
    with open(os.path.join(HERE, "WPICONSVGCMP"), "wb") as f:
        f.write(zlib.compress(svg.encode("utf-8"), 9))
    print(f"{len(GLYPHS)} glyphs")


if __name__ == "__main__":
    main()
