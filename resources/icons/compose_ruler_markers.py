#!/usr/bin/env python3
"""Draws the rulers' markers: the SVG sheet of 3 x 11 cells (image n in
column n mod 3, row n div 3, cells of 12 x 17 units; n = item type, + 11 for the disabled look,
+ 22 for the normal look) and the 11 x 15 pixel bitmap strips with their
mask. Marker bodies of the normal look carry ids beginning "_B_", whose fill
the rulers replace by the design's colour. Writes ruler_markers.svg,
WPRULERSVGCMP (the sheet compressed with zlib), WPRULERIMG, WPRULERIMG2 and
MASK_RULIMG (24-bit BMP) beside itself. Run once; the output is committed."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 11, 15  # one marker cell of the bitmaps in pixels
# A sheet cell in user units: the ruler of 26 pixels asks for markers of
# 12 x 17 pixels, so the sheet is cut into whole pixels without drifting.
CELL_W, CELL_H = 12, 17

# Shapes per item type: lists of (polygon, is_body). Bodies take the design
# colour, the other parts are drawn in the line colour.
def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]

SHAPES = [
    # 0 left indent: an upward point over a box, sitting at the ruler's bottom
    [([(5.5, 2), (10, 6.5), (10, 9), (1, 9), (1, 6.5)], True), (rect(1, 10, 10, 14), True)],
    # 1 left indent of the simple ruler: its left edge on the position
    [([(0.5, 7), (0.5, 14), (7, 14)], True)],
    # 2 first-line indent: a downward point at the top
    [([(1, 1), (10, 1), (10, 4), (5.5, 8.5), (1, 4)], True)],
    # 3 right indent: a downward point at the top, narrower
    [([(2, 1), (9, 1), (9, 4), (5.5, 8.5), (2, 4)], True)],
    # 4 centre tab: an inverted T
    [(rect(4.5, 3, 6.5, 11), False), (rect(1, 9, 10, 11), False)],
    # 5 right tab: a mirrored L
    [(rect(6, 3, 8, 11), False), (rect(1, 9, 8, 11), False)],
    # 6 decimal tab: an inverted T with a dot
    [(rect(3.5, 3, 5.5, 11), False), (rect(0.5, 9, 9, 11), False), (rect(7.5, 5, 9.5, 7), False)],
    # 7 left tab: an L
    [(rect(3, 3, 5, 11), False), (rect(3, 9, 10, 11), False)],
    # 8 bar tab: a bar
    [(rect(4.5, 2, 6.5, 12), False)],
    # 9 table column: a block with two columns in it
    [(rect(1, 2, 10, 11), True), (rect(3, 4, 4.5, 9), False), (rect(6.5, 4, 8, 9), False)],
    # 10 table border: a narrow block
    [(rect(3, 2, 8, 11), True), (rect(5, 3, 6, 10), False)],
]

LOOKS = {
    # name: (body fill, line colour)
    "simple": ("#ffffff", "#000000"),
    "disabled": ("#f2f2f2", "#a0a0a0"),
    "norm": ("#c4c4c4", "#202020"),
    "blue": ("#7596c0", "#202020"),
    "orange": ("#ffaf38", "#202020"),
    "yellow": ("#ffff59", "#202020"),
}


def svg_sheet():
    cols, rows = 3, 11
    cw, ch = CELL_W, CELL_H
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (cols * cw, rows * ch, cols * cw, rows * ch)]
    for n in range(33):
        typ, look = n % 11, ("simple", "disabled", "norm")[n // 11]
        fill, line = LOOKS[look]
        ox, oy = (n % cols) * cw, (n // cols) * ch
        out.append('<g transform="translate(%d,%d) scale(%.6g,%.6g)">'
                   % (ox, oy, CELL_W / W, CELL_H / H))
        for i, (poly, body) in enumerate(SHAPES[typ]):
            pts = " ".join("%g,%g" % p for p in poly)
            if body:
                ident = ' id="_B_%d_%d"' % (n, i) if look == "norm" else ""
                out.append('<polygon%s points="%s" fill="%s" stroke="%s" stroke-width="0.9"/>'
                           % (ident, pts, fill, line))
            else:
                out.append('<polygon points="%s" fill="%s"/>' % (pts, line))
        out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def inside(poly, x, y):
    c = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def hexrgb(s):
    return tuple(int(s[i:i + 2], 16) for i in (1, 3, 5))


def cell_pixels(typ, look, shaded):
    """11 x 15 rows of (r, g, b) or None for outside."""
    fill, line = (hexrgb(c) for c in LOOKS[look])
    px = [[None] * W for _ in range(H)]
    for poly, body in SHAPES[typ]:
        for y in range(H):
            for x in range(W):
                if not inside(poly, x + 0.5, y + 0.5):
                    continue
                if not body:
                    px[y][x] = line
                    continue
                edge = any(not inside(poly, x + 0.5 + dx, y + 0.5 + dy)
                           for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                if edge:
                    px[y][x] = line
                else:
                    c = fill
                    if shaded:
                        f = 1.0 - 0.25 * y / H
                        c = tuple(min(255, int(v * f + 255 * (1 - f) * 0.2)) for v in c)
                    px[y][x] = c
    return px


def bmp(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def strip(shaded):
    looks = ["simple", "disabled", "norm", "blue", "orange", "yellow"]
    cells = {(t, r): cell_pixels(t, look, shaded) for r, look in enumerate(looks) for t in range(11)}
    # Fuchsia outside the markers; the mask decides what is drawn.
    def pixel(x, y):
        p = cells[(x // W, y // H)][y % H][x % W]
        return p if p else (255, 0, 255)
    return bmp(11 * W, len(looks) * H, pixel)


def mask():
    cells = [cell_pixels(t, "norm", False) for t in range(11)]
    def pixel(x, y):
        return (0, 0, 0) if cells[x // W][y][x % W] else (255, 255, 255)
    return bmp(11 * W, H, pixel)


def main():
    svg = svg_sheet()
    with open(os.path.join(HERE, "ruler_markers.svg"), "w") as f:
        f.write(svg)
    with open(os.path.join(HERE, "WPRULERSVGCMP"), "wb") as f:
        f.write(zlib.compress(svg.encode()))
    for name, data in (("WPRULERIMG", strip(False)), ("WPRULERIMG2", strip(True)),
                       ("MASK_RULIMG", mask())):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
