#!/usr/bin/env python3
"""Draws the band painter's icon strips MRGSHOW.png (7 cells of 40 x 14),
MRGCOND.png and MRGCONDF.png (124 x 14; cells 13 pixels wide, cell 4 15
and cell 5 14). Run once; the output is committed."""
import struct
import zlib

BLUE = (0x1c, 0x4f, 0x9c, 255)
GREY = (0x9a, 0x9a, 0x9a, 255)
RED = (0xc0, 0x1c, 0x28, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0x2e, 0x34, 0x36, 255)
NONE = (0, 0, 0, 0)


class Img:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[NONE] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)
        def chunk(t, d):
            return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        open(path, "wb").write(data)


def page(img, x, y, shown):
    # A page of 10 x 12 with a folded corner; shown pages carry text lines.
    img.fill(x, y, x + 9, y + 11, WHITE)
    img.frame(x, y, x + 9, y + 11, BLUE if shown else GREY)
    img.line(x + 7, y, x + 9, y + 2, BLUE if shown else GREY)
    if shown:
        for ly in (y + 3, y + 5, y + 7, y + 9):
            img.line(x + 2, ly, x + 7, ly, BLUE)


def show_strip():
    img = Img(280, 14)
    patterns = [(1, 1, 1), (1, 0, 1), (0, 1, 0), (1, 0, 0), (0, 1, 1), (0, 0, 1), (0, 0, 0)]
    for n, pat in enumerate(patterns):
        x0 = 40 * n
        for i, shown in enumerate(pat):
            page(img, x0 + 2 + 13 * i, 1, shown)
        if n == 6:
            img.line(x0 + 2, 1, x0 + 37, 12, RED)
            img.line(x0 + 2, 12, x0 + 37, 1, RED)
    wide = Img(420, 14)
    for y in range(14):
        wide.px[y][:280] = img.px[y]
    return wide


def cond_cell(img, n, footer):
    s = 0 if n <= 4 else (1 if n == 5 else 2)
    t = 0 if n <= 3 else 2
    x0, x1 = 13 * n + s, 13 * (n + 1) + t - 1
    cx = (x0 + x1) // 2
    if n in (0, 1, 2, 3):
        c = BLUE if n in (0, 2) else GREY
        img.fill(x0 + 1, 1, x1 - 1, 12, WHITE)
        img.frame(x0 + 1, 1, x1 - 1, 12, c)
        if n in (0, 1):  # outside the data: a bar at the top (bottom for footers)
            y = 9 if footer else 3
            img.fill(x0 + 3, y, x1 - 3, y + 1, c)
        else:  # between the data: bars in the middle
            img.fill(x0 + 3, 5, x1 - 3, 5, c)
            img.fill(x0 + 3, 8, x1 - 3, 8, c)
    elif n == 5:  # repeated with every run: a loop with an arrow head
        img.frame(x0 + 2, 3, x1 - 2, 10, BLUE)
        img.set(x1 - 2, 3, NONE)
        img.line(x1 - 4, 1, x1 - 2, 3, BLUE)
        img.line(x1 - 4, 5, x1 - 2, 3, BLUE)
    elif n == 6:  # stretchable: a double arrow up and down
        img.line(cx, 1, cx, 12, BLUE)
        img.line(cx - 3, 4, cx, 1, BLUE)
        img.line(cx + 3, 4, cx, 1, BLUE)
        img.line(cx - 3, 9, cx, 12, BLUE)
        img.line(cx + 3, 9, cx, 12, BLUE)
    elif n in (7, 8):  # new page after (break line below) or before (above)
        img.fill(x0 + 2, 3, x1 - 2, 10, WHITE)
        img.frame(x0 + 2, 3, x1 - 2, 10, BLUE)
        y = 12 if n == 7 else 1
        for x in range(x0, x1 + 1, 2):
            img.set(x, y, RED)


def cond_strip(footer):
    img = Img(124, 14)
    for n in range(9):
        cond_cell(img, n, footer)
    return img


if __name__ == "__main__":
    show_strip().save("MRGSHOW.png")
    cond_strip(False).save("MRGCOND.png")
    cond_strip(True).save("MRGCONDF.png")
