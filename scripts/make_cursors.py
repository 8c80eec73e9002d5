#!/usr/bin/env python3
"""Draws the program's pointer shapes as 32 x 32 XPM files in resources/cursors.

Each cursor is a black figure with a one-pixel white rim so that it shows on
dark and light pictures alike. The XPM values line carries the hot spot (the
point where the cursor acts). Run it again after changing a figure; the build
embeds the files.
"""
import math
import os
import sys

N = 32


class Canvas:
    def __init__(self, n=N):
        self.n = n
        self.px = [[0] * n for _ in range(n)]

    def set(self, x, y):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = 1

    def line(self, x0, y0, x1, y1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(steps + 1):
            t = i / steps
            self.set(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)

    def rect(self, x0, y0, x1, y1, fill=False, dash=False):
        for x in range(x0, x1 + 1):
            for y in range(y0, y1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if fill or (edge and (not dash or (x + y) % 3 != 0)):
                    self.set(x, y)

    def circle(self, cx, cy, r, fill=False, a0=0, a1=360):
        for i in range(int(8 * r) + 16):
            a = math.radians(a0 + (a1 - a0) * i / (8 * r + 15))
            if fill:
                self.line(cx, cy, cx + r * math.cos(a), cy + r * math.sin(a))
            else:
                self.set(cx + r * math.cos(a), cy + r * math.sin(a))

    def poly(self, pts, closed=True):
        for a, b in zip(pts, pts[1:] + (pts[:1] if closed else [])):
            self.line(*a, *b)

    def xpm(self, name, hot):
        N = self.n
        rim = [[0] * N for _ in range(N)]
        for y in range(N):
            for x in range(N):
                if self.px[y][x]:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1), (-1, 1)):
                    if 0 <= x + dx < N and 0 <= y + dy < N and self.px[y + dy][x + dx]:
                        rim[y][x] = 1
        rows = []
        for y in range(N):
            rows.append(''.join('#' if self.px[y][x] else ('o' if rim[y][x] else ' ') for x in range(N)))
        ident = name.lower()
        out = ['/* XPM */', 'static const char* %s[] = {' % ident,
               '"%d %d 3 1 %d %d",' % (N, N, hot[0], hot[1]),
               '"  c None",', '"# c #000000",', '"o c #FFFFFF",']
        out += ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], '};']
        return '\n'.join(out) + '\n'


# ---- figures

def arrow(c, x=1, y=1, s=1.0):
    pts = [(0, 0), (0, 15), (4, 11), (7, 17), (9, 16), (6, 10), (11, 10)]
    c.poly([(x + px * s, y + py * s) for px, py in pts])
    for i in range(1, 10):
        c.line(x + 1, y + 1 + i, x + min(i, 10 - i // 2) * 0.5 + 1, y + 1 + i)


def crosshair(c, cx=15, cy=15, r=7, gap=2):
    c.line(cx - r, cy, cx - gap, cy)
    c.line(cx + gap, cy, cx + r, cy)
    c.line(cx, cy - r, cx, cy - gap)
    c.line(cx, cy + gap, cx, cy + r)


def badge(c, kind, x=21, y=21):
    """A small sign at the lower right that tells the variants apart."""
    if kind == 'plus':
        c.line(x, y + 4, x + 8, y + 4); c.line(x + 4, y, x + 4, y + 8)
    elif kind == 'minus':
        c.line(x, y + 4, x + 8, y + 4)
    elif kind == 'cross':
        c.line(x, y, x + 7, y + 7); c.line(x + 7, y, x, y + 7)
    elif kind == 'square':
        c.rect(x, y, x + 8, y + 8)
    elif kind == 'dashsquare':
        c.rect(x, y, x + 8, y + 8, dash=True)
    elif kind == 'circle':
        c.circle(x + 4, y + 4, 4)
    elif kind == 'dot':
        c.circle(x + 4, y + 4, 2, fill=True)
    elif kind == 'triangle':
        c.poly([(x, y + 8), (x + 8, y + 8), (x + 4, y)])
    elif kind == 'grid':
        for i in (0, 4, 8):
            c.line(x, y + i, x + 8, y + i); c.line(x + i, y, x + i, y + 8)
    elif kind == 'gradient':
        for i in range(9):
            c.line(x + i, y + 8 - i, x + i, y + 8)
    elif kind == 'layers':
        c.rect(x, y + 3, x + 6, y + 8); c.line(x + 2, y, x + 8, y); c.line(x + 8, y, x + 8, y + 5)
    elif kind == 'move':
        c.line(x, y + 4, x + 8, y + 4); c.line(x + 4, y, x + 4, y + 8)
        c.line(x + 4, y, x + 2, y + 2); c.line(x + 4, y, x + 6, y + 2)
        c.line(x + 8, y + 4, x + 6, y + 2); c.line(x + 8, y + 4, x + 6, y + 6)
    elif kind == 'polygon':
        c.poly([(x, y + 8), (x + 2, y), (x + 8, y + 3), (x + 6, y + 8)])
    elif kind == 'polyplus':
        c.poly([(x, y + 8), (x + 2, y + 2), (x + 6, y + 4)]); c.line(x + 5, y + 7, x + 9, y + 7); c.line(x + 7, y + 5, x + 7, y + 9)
    elif kind == 'polyminus':
        c.poly([(x, y + 8), (x + 2, y + 2), (x + 6, y + 4)]); c.line(x + 5, y + 8, x + 9, y + 8)
    elif kind == 'polycross':
        c.poly([(x, y + 8), (x + 2, y + 2), (x + 6, y + 4)]); c.line(x + 5, y + 5, x + 9, y + 9); c.line(x + 9, y + 5, x + 5, y + 9)
    elif kind == 'scissors':
        c.circle(x + 2, y + 6, 2); c.circle(x + 7, y + 6, 2); c.line(x + 3, y + 4, x + 8, y); c.line(x + 6, y + 4, x + 1, y)
    elif kind == 'copy':
        c.rect(x, y, x + 5, y + 5); c.rect(x + 3, y + 3, x + 8, y + 8)
    elif kind == 'ellipse':
        for i in range(40):
            a = math.radians(i * 9)
            c.set(x + 4 + 4.5 * math.cos(a), y + 4 + 3 * math.sin(a))
    elif kind == 'line':
        c.line(x, y + 8, x + 8, y)
    elif kind == 'star':
        c.line(x + 4, y, x + 4, y + 8); c.line(x, y + 4, x + 8, y + 4); c.line(x + 1, y + 1, x + 7, y + 7); c.line(x + 7, y + 1, x + 1, y + 7)


def magnifier(c, sign):
    c.circle(11, 11, 8)
    c.line(17, 17, 27, 27); c.line(18, 17, 28, 27); c.line(17, 18, 27, 28)
    c.line(7, 11, 15, 11)
    if sign == '+':
        c.line(11, 7, 11, 15)


def hand(c, closed):
    if closed:
        c.rect(8, 12, 22, 24)
        for x in (9, 13, 17, 21):
            c.line(x, 10, x + 2, 10)
        c.line(8, 24, 10, 27); c.line(22, 24, 20, 27); c.line(10, 27, 20, 27)
    else:
        c.rect(9, 14, 22, 24)
        for x in (10, 14, 18):
            c.rect(x, 4, x + 2, 14)
        c.rect(22, 8, 24, 16)
        c.line(5, 13, 9, 18); c.line(4, 14, 9, 20)
        c.line(9, 24, 11, 28); c.line(22, 24, 20, 28); c.line(11, 28, 20, 28)


def dropper(c):
    c.line(2, 29, 12, 19); c.line(3, 29, 13, 19); c.line(2, 28, 12, 18)
    c.poly([(12, 16), (16, 20), (24, 12), (20, 8)])
    c.circle(24, 7, 4, fill=True)


def noaction(c):
    c.circle(15, 15, 10); c.circle(15, 15, 9)
    c.line(8, 8, 22, 22); c.line(9, 8, 23, 22)


def ibeam(c, boxed):
    c.line(12, 6, 14, 6); c.line(16, 6, 18, 6); c.line(15, 7, 15, 23)
    c.line(12, 24, 14, 24); c.line(16, 24, 18, 24)
    if boxed:
        c.rect(8, 3, 22, 27, dash=True)


def lasso(c):
    for i in range(48):
        a = math.radians(i * 7.5)
        c.set(17 + 9 * math.cos(a), 10 + 5 * math.sin(a))
    c.line(10, 13, 6, 20); c.line(6, 20, 3, 28)


def bucket(c):
    c.poly([(10, 8), (22, 14), (16, 26), (4, 20)])
    c.line(10, 8, 14, 4); c.line(14, 4, 24, 10); c.line(22, 14, 26, 22); c.line(26, 22, 25, 27)


def wand(c):
    c.line(4, 28, 18, 14); c.line(5, 28, 19, 14)
    badge(c, 'star', 18, 3)


def crop(c):
    c.line(8, 2, 8, 22); c.line(8, 22, 28, 22)
    c.line(2, 8, 22, 8); c.line(22, 8, 22, 28)


def eraser(c):
    c.poly([(4, 20), (16, 8), (26, 18), (14, 30)])
    c.line(8, 16, 18, 26)


def stamp(c):
    c.rect(12, 3, 18, 12, fill=True)
    c.rect(6, 13, 24, 17)
    c.line(6, 20, 24, 20)


def double_arrow(c, x0, y0, x1, y1):
    c.line(x0, y0, x1, y1)
    for (ax, ay, bx, by) in ((x0, y0, x1, y1), (x1, y1, x0, y0)):
        d = math.hypot(bx - ax, by - ay)
        ux, uy = (bx - ax) / d, (by - ay) / d
        for s in (1, -1):
            c.line(ax, ay, ax + 4 * ux - 3 * s * uy, ay + 4 * uy + 3 * s * ux)


def rotate_arc(c, a0, a1, cx=15, cy=15, r=9):
    c.circle(cx, cy, r, a0=a0, a1=a1)
    a = math.radians(a1)
    ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)
    c.line(ex, ey, ex - 4 * tx + 3 * math.cos(a), ey - 4 * ty + 3 * math.sin(a))
    c.line(ex, ey, ex - 4 * tx - 3 * math.cos(a), ey - 4 * ty - 3 * math.sin(a))


def skew(c, horizontal):
    if horizontal:
        double_arrow(c, 4, 15, 26, 15); c.line(8, 20, 22, 20)
    else:
        double_arrow(c, 15, 4, 15, 26); c.line(20, 8, 20, 22)


def figure(name):
    c = Canvas()
    center, tip = (15, 15), (1, 1)
    if name == 'HANDDRAG': hand(c, True); return c, center
    if name == 'HANDTOOL': hand(c, False); return c, center
    if name == 'LAYERDRAG': arrow(c); badge(c, 'layers'); return c, tip
    if name == 'DROPPER': dropper(c); return c, (2, 29)
    if name == 'NOACTION': noaction(c); return c, center
    if name == 'BRUSHTOOL1': crosshair(c); return c, center
    if name == 'BRUSHTOOL2': c.circle(15, 15, 6); c.set(15, 15); return c, center
    if name == 'BRUSHTOOL3': c.circle(15, 15, 2, fill=True); return c, center
    if name == 'MAINARROW': arrow(c); return c, tip
    if name == 'MOVETOOL1': arrow(c); badge(c, 'move'); return c, tip
    if name == 'MOVETOOL2': arrow(c); badge(c, 'scissors'); return c, tip
    if name == 'MOVETOOL3': arrow(c); badge(c, 'copy'); return c, tip
    sel = {'SHAPESELTOOLNORM': 'dashsquare', 'SHAPESELTOOLCUT': 'cross', 'SHAPESELTOOLADD': 'plus',
           'SHAPESELTOOLSUB': 'minus'}
    if name in sel: crosshair(c); badge(c, sel[name]); return c, center
    if name == 'SELECTIONMOVE': arrow(c); badge(c, 'dashsquare'); return c, tip
    if name == 'ZOOMTOOL1': magnifier(c, '+'); return c, (11, 11)
    if name == 'ZOOMTOOL2': magnifier(c, '-'); return c, (11, 11)
    if name == 'PERSGRIDTOOL': arrow(c); badge(c, 'grid'); return c, tip
    if name == 'GRADIENTTOOL': crosshair(c); badge(c, 'gradient'); return c, center
    shapes = {'SHAPETOOL1': 'square', 'SHAPETOOL2': 'ellipse', 'SHAPETOOL3': 'line', 'SHAPETOOL4': 'triangle',
              'SHAPETOOL5': 'star'}
    if name in shapes: crosshair(c); badge(c, shapes[name]); return c, center
    if name == 'TEXTTOOL1': ibeam(c, False); return c, center
    if name == 'TEXTTOOL2': ibeam(c, True); return c, center
    lassos = {'LASSOTOOL1': None, 'LASSOTOOL2': 'plus', 'LASSOTOOL3': 'minus', 'LASSOTOOL4': 'cross',
              'LASSOTOOL5': 'polygon', 'LASSOTOOL6': 'polyplus', 'LASSOTOOL7': 'polyminus',
              'LASSOTOOL8': 'polycross', 'LASSOTOOL9': 'move'}
    if name in lassos:
        lasso(c)
        if lassos[name]:
            badge(c, lassos[name])
        return c, (3, 28)
    if name == 'BUCKETFILLTOOL': bucket(c); return c, (25, 27)
    wands = {'MAGICWANDTOOL1': None, 'MAGICWANDTOOL2': 'plus', 'MAGICWANDTOOL3': 'minus', 'MAGICWANDTOOL4': 'cross'}
    if name in wands:
        wand(c)
        if wands[name]:
            badge(c, wands[name])
        return c, (22, 7)
    if name == 'CROPTOOL': crop(c); return c, (8, 8)
    if name == 'ERASERTOOL': eraser(c); return c, center
    if name == 'STAMPTOOL': stamp(c); return c, (15, 20)
    transforms = {
        'TRANSFORMTOOL1': lambda: (double_arrow(c, 15, 3, 15, 27), double_arrow(c, 3, 15, 27, 15)),
        'TRANSFORMTOOL2': lambda: double_arrow(c, 15, 3, 15, 27),
        'TRANSFORMTOOL3': lambda: double_arrow(c, 3, 15, 27, 15),
        'TRANSFORMTOOL4': lambda: double_arrow(c, 5, 5, 25, 25),
        'TRANSFORMTOOL5': lambda: double_arrow(c, 25, 5, 5, 25),
        'TRANSFORMTOOL6': lambda: rotate_arc(c, 180, 270),
        'TRANSFORMTOOL7': lambda: rotate_arc(c, 270, 360),
        'TRANSFORMTOOL8': lambda: rotate_arc(c, 0, 90),
        'TRANSFORMTOOL9': lambda: rotate_arc(c, 90, 180),
        'TRANSFORMTOOL10': lambda: skew(c, True),
        'TRANSFORMTOOL11': lambda: skew(c, False),
        'TRANSFORMTOOL12': lambda: (c.circle(15, 15, 5), crosshair(c, r=10, gap=0)),
        'TRANSFORMTOOL13': lambda: (arrow(c), badge(c, 'square')),
        'TRANSFORMTOOL14': lambda: (arrow(c), badge(c, 'circle')),
    }
    if name in transforms:
        transforms[name]()
        return c, (tip if name in ('TRANSFORMTOOL13', 'TRANSFORMTOOL14') else center)
    if name == 'ROTATECANVASTOOL': rotate_arc(c, 30, 330); c.set(15, 15); return c, center
    if name == 'CVCROSS': crosshair(c, r=6, gap=0); return c, center
    raise SystemExit('no figure for ' + name)


NAMES = """HANDDRAG LAYERDRAG DROPPER NOACTION BRUSHTOOL1 BRUSHTOOL2 MAINARROW MOVETOOL1 MOVETOOL2 MOVETOOL3
SHAPESELTOOLNORM SHAPESELTOOLCUT SHAPESELTOOLADD SHAPESELTOOLSUB SELECTIONMOVE HANDTOOL ZOOMTOOL1 ZOOMTOOL2
PERSGRIDTOOL GRADIENTTOOL SHAPETOOL1 SHAPETOOL2 SHAPETOOL3 SHAPETOOL4 SHAPETOOL5 TEXTTOOL1 TEXTTOOL2
LASSOTOOL1 LASSOTOOL2 LASSOTOOL5 LASSOTOOL3 LASSOTOOL4 LASSOTOOL9 LASSOTOOL8 LASSOTOOL6 LASSOTOOL7
BUCKETFILLTOOL MAGICWANDTOOL1 MAGICWANDTOOL2 MAGICWANDTOOL3 MAGICWANDTOOL4 CROPTOOL ERASERTOOL STAMPTOOL
BRUSHTOOL3 TRANSFORMTOOL1 TRANSFORMTOOL2 TRANSFORMTOOL3 TRANSFORMTOOL4 TRANSFORMTOOL5 TRANSFORMTOOL6
TRANSFORMTOOL7 TRANSFORMTOOL8 TRANSFORMTOOL9 TRANSFORMTOOL10 TRANSFORMTOOL11 TRANSFORMTOOL12 TRANSFORMTOOL13
TRANSFORMTOOL14 ROTATECANVASTOOL CVCROSS""".split()


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'cursors')
    os.makedirs(out, exist_ok=True)
    for name in NAMES:
        c, hot = figure(name)
        with open(os.path.join(out, name + '.xpm'), 'w') as f:
            f.write(c.xpm(name, hot))
    print(len(NAMES), 'cursors written to', os.path.normpath(out))


if __name__ == '__main__':
    sys.exit(main())
