#!/usr/bin/env python3
"""Composes the band editor's pictures from the 16-pixel symbolic icons of
adwaita-icon-theme (/usr/share/icons/Adwaita/16x16): INSNUMBER.png, the
seven page-number icons of the field menu in one strip of 16 x 16 cells
(page number, next page, prior page, page count, date, time, pages of the
section), and the glyphs of the "Reset" (RBRESET.png) and "Apply"
(RBAPPLY.png) buttons. The small marks on the page icons are drawn here.
Run once; the output is committed."""
import os
import struct
import sys
import zlib

THEME = "/usr/share/icons/Adwaita/16x16"
BLUE = (0x1c, 0x4f, 0x9c, 255)
WHITE = (255, 255, 255, 255)
NONE = (0, 0, 0, 0)


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype == 6 and interlace == 0, path
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, bpp, stride = zlib.decompress(idat), 4, w * 4
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 255
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        prev = line
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n"
                           + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Marks of 5 x 5 pixels, drawn on a white square of 7 x 7 at the lower
# right of a page.
MARKS = {
    "#": [".x.x.", "xxxxx", ".x.x.", "xxxxx", ".x.x."],
    ">": ["..x..", "...x.", "xxxxx", "...x.", "..x.."],
    "<": ["..x..", ".x...", "xxxxx", ".x...", "..x.."],
    "n": ["xxxx.", "x...x", "x...x", "x...x", "x...x"],
    "S": [".xxxx", "x....", ".xxx.", "....x", "xxxx."],
}


def mark(cell, glyph):
    for y in range(9, 16):
        for x in range(9, 16):
            cell[y][x] = WHITE
    for y, line in enumerate(MARKS[glyph]):
        for x, ch in enumerate(line):
            if ch == "x":
                cell[10 + y][10 + x] = BLUE


def icon(name):
    for folder in ("mimetypes", "actions", "apps", "status", "legacy"):
        path = os.path.join(THEME, folder, name + "-symbolic.symbolic.png")
        if os.path.exists(path):
            return read_png(path)
    sys.exit("missing icon " + name)


def main(out):
    page = icon("x-office-document")
    cells = []
    for glyph in ("#", ">", "<", "n"):
        cell = [list(r) for r in page]
        mark(cell, glyph)
        cells.append(cell)
    cells.append(icon("x-office-calendar"))
    cells.append(icon("preferences-system-time"))
    cell = [list(r) for r in page]
    mark(cell, "S")
    cells.append(cell)
    strip = [sum((c[y] for c in cells), []) for y in range(16)]
    write_png(os.path.join(out, "INSNUMBER.png"), strip)
    write_png(os.path.join(out, "RBRESET.png"), icon("edit-undo"))
    write_png(os.path.join(out, "RBAPPLY.png"), icon("object-select"))


if __name__ == "__main__":
    main(os.path.dirname(os.path.abspath(__file__)))
