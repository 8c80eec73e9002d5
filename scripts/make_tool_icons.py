#!/usr/bin/env python3
"""Draws the tool icons as 24 x 24 XPM files in resources/toolicons.

Each file is named by the icon's bitmap number (the tool table's icon column).
A tool icon is a simple pictogram: dark outlines with one or two colour fills on
a transparent ground, so it reads on the light tool palette and the options bar
alike. Run it again after changing a figure; the build embeds the files.
"""
import math
import os
import sys

from make_cursors import Canvas

N = 24

# ink -> (XPM character, colour)
PALETTE = {
    'line': ('#', '#202020'),
    'grey': ('g', '#8C8C8C'),
    'light': ('l', '#E6E6E6'),
    'red': ('r', '#C8302C'),
    'blue': ('b', '#2F6FC0'),
    'yellow': ('y', '#E8B830'),
    'green': ('e', '#3A9A48'),
    'brown': ('w', '#8A5A2C'),
    'pink': ('p', '#E88AA0'),
}


class Icon(Canvas):
    def __init__(self):
        super().__init__(N)
        self.ink = 'line'

    def set(self, x, y):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = self.ink

    def use(self, ink):
        self.ink = ink
        return self

    def fill_poly(self, pts):
        """Fills a convex or simple polygon by scanlines (even-odd)."""
        for y in range(N):
            yc = y + 0.5
            xs = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.set(x, y)

    def xpm(self, name):
        used = sorted({v for row in self.px for v in row if v}, key=list(PALETTE).index)
        out = ['/* XPM */', 'static const char* icon_%s[] = {' % name,
               '"%d %d %d 1",' % (N, N, len(used) + 1), '"  c None",']
        out += ['"%s c %s",' % PALETTE[ink] for ink in used]
        rows = [''.join(PALETTE[v][0] if v else ' ' for v in row) for row in self.px]
        out += ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], '};']
        return '\n'.join(out) + '\n'


def arrow_head(c, x, y, dx, dy, size=3):
    for s in (1, -1):
        c.line(x, y, x - size * dx - size * s * dy, y - size * dy + size * s * dx)


# ---- figures, one per tool

def brush(c):
    c.use('brown').fill_poly([(14, 10), (20, 2), (22, 4), (15, 12)])
    c.use('grey').fill_poly([(11, 11), (14, 9), (16, 12), (13, 14)])
    c.use('red').fill_poly([(4, 21), (6, 15), (10, 12), (13, 15), (10, 19)])
    c.use('line').poly([(4, 21), (6, 15), (10, 12), (13, 15), (10, 19)])
    c.line(14, 10, 20, 2); c.line(15, 12, 22, 4); c.line(20, 2, 22, 4)


def move(c):
    c.use('line')
    c.line(12, 2, 12, 21); c.line(2, 12, 21, 12)
    arrow_head(c, 12, 2, 0, -1); arrow_head(c, 12, 21, 0, 1)
    arrow_head(c, 2, 12, -1, 0); arrow_head(c, 21, 12, 1, 0)


def shape_selection(c):
    c.use('light').rect(4, 5, 19, 18, fill=True)
    c.use('line').rect(3, 4, 20, 19, dash=True)


def hand_icon(c):
    c.use('pink').rect(6, 11, 17, 20, fill=True)
    for x in (6, 9, 12, 15):
        c.use('pink').rect(x, 3 + (x == 9 or x == 12) * -1 + 2, x + 2, 11, fill=True)
        c.use('line').rect(x, 3 + (x == 9 or x == 12) * -1 + 2, x + 2, 11)
    c.use('pink').fill_poly([(17, 14), (21, 10), (22, 12), (18, 17)])
    c.use('line').line(17, 14, 21, 10); c.line(18, 17, 22, 12)
    c.line(6, 11, 6, 20); c.line(17, 11, 17, 14); c.line(6, 20, 8, 22); c.line(8, 22, 16, 22); c.line(16, 22, 18, 17)


def zoom(c):
    c.use('light').circle(9, 9, 6, fill=True)
    c.use('line').circle(9, 9, 7)
    c.line(14, 14, 21, 21); c.line(15, 14, 22, 21); c.line(14, 15, 21, 22)
    c.line(6, 9, 12, 9); c.line(9, 6, 9, 12)


def dropper_icon(c):
    c.use('blue').line(3, 21, 9, 15); c.line(4, 21, 10, 15); c.line(3, 20, 9, 14)
    c.use('line').poly([(9, 12), (12, 15), (18, 9), (15, 6)])
    c.use('line').circle(18, 5, 3, fill=True)
    c.use('blue').set(2, 22)


def perspective_grid(c):
    c.use('line')
    c.poly([(2, 21), (21, 21), (16, 6), (7, 6)])
    for i in (1, 2):
        x0 = 2 + 19 * i / 3; x1 = 7 + 9 * i / 3
        c.line(x0, 21, x1, 6)
    for y in (10, 15):
        t = (21 - y) / 15
        c.line(2 + 5 * t, y, 21 - 5 * t, y)
    c.use('blue').set(11, 2); c.set(12, 2); c.set(11, 3); c.set(12, 3)


def gradient(c):
    inks = ['line', 'line', 'grey', 'grey', 'light', 'light']
    for i in range(18):
        c.use(inks[min(5, i // 3)]).line(3 + i, 5, 3 + i, 18)
    c.use('line').rect(2, 4, 21, 19)


def shape(c):
    c.use('yellow').fill_poly([(3, 20), (11, 20), (7, 12)])
    c.use('line').poly([(3, 20), (11, 20), (7, 12)])
    c.use('blue').circle(15, 8, 5, fill=True)
    c.use('line').circle(15, 8, 5)
    c.use('green').rect(13, 14, 21, 21, fill=True)
    c.use('line').rect(13, 14, 21, 21)


def text(c):
    c.use('line')
    c.rect(4, 3, 19, 5, fill=True)
    c.rect(4, 6, 5, 8, fill=True); c.rect(18, 6, 19, 8, fill=True)
    c.rect(11, 6, 12, 19, fill=True)
    c.rect(8, 20, 15, 21, fill=True)


def lasso_icon(c):
    c.use('line')
    for i in range(64):
        a = math.radians(i * 5.625)
        c.set(13 + 8 * math.cos(a), 8 + 5 * math.sin(a))
    c.line(7, 11, 5, 16); c.line(5, 16, 7, 19); c.line(7, 19, 4, 22)


def bucket_icon(c):
    c.use('light').fill_poly([(8, 6), (17, 11), (12, 20), (3, 15)])
    c.use('line').poly([(8, 6), (17, 11), (12, 20), (3, 15)])
    c.line(8, 6, 11, 3); c.line(11, 3, 18, 8)
    c.use('blue').fill_poly([(17, 11), (20, 15), (21, 20), (19, 20), (18, 15)])


def magic_wand(c):
    c.use('line').line(3, 21, 14, 10); c.line(4, 21, 15, 10); c.line(3, 20, 14, 9)
    c.use('yellow')
    c.line(18, 1, 18, 11); c.line(13, 6, 23, 6); c.line(15, 3, 21, 9); c.line(21, 3, 15, 9)


def crop_icon(c):
    c.use('line')
    c.rect(6, 1, 7, 17, fill=True); c.rect(6, 16, 22, 17, fill=True)
    c.rect(1, 6, 17, 7, fill=True); c.rect(16, 6, 17, 22, fill=True)


def eraser_icon(c):
    c.use('pink').fill_poly([(3, 15), (12, 6), (16, 10), (7, 19)])
    c.use('light').fill_poly([(12, 6), (15, 3), (21, 9), (16, 10)])
    c.use('line').poly([(3, 15), (15, 3), (21, 9), (9, 21)])
    c.line(7, 19, 16, 10); c.line(12, 6, 16, 10)
    c.line(9, 21, 21, 21)


def stamp_icon(c):
    c.use('brown').rect(10, 2, 14, 10, fill=True)
    c.use('brown').circle(12, 3, 3, fill=True)
    c.use('grey').rect(4, 11, 20, 15, fill=True)
    c.use('line').rect(4, 11, 20, 15)
    c.use('red').rect(5, 18, 19, 20, fill=True)


def transform(c):
    c.use('light').rect(5, 5, 18, 18, fill=True)
    c.use('line').rect(5, 5, 18, 18)
    for x, y in ((5, 5), (18, 5), (5, 18), (18, 18), (12, 5), (12, 18), (5, 12), (18, 12)):
        c.rect(x - 1, y - 1, x + 1, y + 1, fill=True)
    c.use('blue').line(8, 15, 15, 8)
    arrow_head(c, 15, 8, 0.7, -0.7, 2)


def rotate_view(c):
    c.use('light').rect(7, 7, 16, 16, fill=True)
    c.use('line').rect(7, 7, 16, 16)
    c.use('blue').circle(12, 12, 9, a0=200, a1=340)
    a = math.radians(340)
    ex, ey = 12 + 9 * math.cos(a), 12 + 9 * math.sin(a)
    c.line(ex, ey, ex - 3, ey - 1); c.line(ex, ey, ex + 1, ey + 3)
    c.circle(12, 12, 9, a0=20, a1=160)
    a = math.radians(160)
    ex, ey = 12 + 9 * math.cos(a), 12 + 9 * math.sin(a)
    c.line(ex, ey, ex + 3, ey + 1); c.line(ex, ey, ex - 1, ey - 3)


# Bitmap number of each tool's icon, in the order of the tool table.
ICONS = [
    (9910, brush), (9911, move), (9912, shape_selection), (9913, hand_icon), (9914, zoom),
    (9915, dropper_icon), (9916, perspective_grid), (9917, gradient), (9918, shape), (9919, text),
    (9920, lasso_icon), (9921, bucket_icon), (9922, magic_wand), (9923, crop_icon), (9924, eraser_icon),
    (9925, stamp_icon), (9926, transform), (9928, rotate_view),
]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'toolicons')
    os.makedirs(out, exist_ok=True)
    for number, draw in ICONS:
        c = Icon()
        draw(c)
        with open(os.path.join(out, '%d.xpm' % number), 'w') as f:
            f.write(c.xpm(str(number)))
    print(len(ICONS), 'tool icons written to', os.path.normpath(out))


if __name__ == '__main__':
    sys.exit(main())
