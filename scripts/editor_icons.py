#!/usr/bin/env python3
"""Draws the toolbar, tab and emoticon images of the rich-text editor.

Every image is drawn here from simple shapes and a small pixel font and written
as a GIF (a tiny encoder below, no imaging library needed) into
webroot/Editor/images/ under the names and sizes the editor markup uses.
Run: python3 scripts/editor_icons.py
"""
import math
import os
import struct
import sys

# Palette index 0 is transparent.
PALETTE = [
    (255, 0, 255),    # 0 transparent
    (0, 0, 0),        # 1 k black
    (255, 255, 255),  # 2 w white
    (128, 128, 128),  # 3 g gray
    (64, 64, 64),     # 4 d dark gray
    (210, 30, 30),    # 5 r red
    (30, 80, 200),    # 6 b blue
    (30, 150, 50),    # 7 G green
    (250, 210, 40),   # 8 y yellow
    (240, 140, 20),   # 9 o orange
    (20, 30, 110),    # 10 n navy
    (150, 200, 250),  # 11 l light blue
    (140, 90, 40),    # 12 m brown
    (200, 200, 200),  # 13 s light gray
    (130, 40, 160),   # 14 p purple
    (20, 90, 30),     # 15 D dark green
]
K, W, GR, DK, R, B, GN, Y, O, N, LB, BR, LG, P, DG = range(1, 16)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def box(self, x0, y0, x1, y1, c, inside=None):
        if inside is not None:
            self.fill(x0, y0, x1, y1, inside)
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

    def circle(self, cx, cy, r, c, inside=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if inside is not None and d <= r - 0.5:
                    self.set(x, y, inside)
                if r - 0.5 < d <= r + 0.5:
                    self.set(x, y, c)

    def text(self, x, y, s, c, font=None):
        font = font or SMALL
        for ch in s:
            rows = font[ch]
            for dy, row in enumerate(rows):
                for dx, bit in enumerate(row):
                    if bit == '#':
                        self.set(x + dx, y + dy, c)
            x += len(rows[0]) + 1


# 3 x 5 letters for small labels.
SMALL = {
    'A': ['.#.', '#.#', '###', '#.#', '#.#'], 'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'E': ['###', '#..', '##.', '#..', '###'], 'H': ['#.#', '#.#', '###', '#.#', '#.#'],
    'I': ['###', '.#.', '.#.', '.#.', '###'], 'L': ['#..', '#..', '#..', '#..', '###'],
    'M': ['#.#', '###', '###', '#.#', '#.#'], 'T': ['###', '.#.', '.#.', '.#.', '.#.'],
    'V': ['#.#', '#.#', '#.#', '#.#', '.#.'], 'W': ['#.#', '#.#', '###', '###', '#.#'],
    '1': ['.#.', '##.', '.#.', '.#.', '###'], '2': ['##.', '..#', '.#.', '#..', '###'],
    '3': ['##.', '..#', '.#.', '..#', '##.'], 'x': ['...', '#.#', '.#.', '#.#', '...'],
    'f': ['.##', '#..', '###', '#..', '#..'], 'r': ['...', '#.#', '##.', '#..', '#..'],
    '<': ['..#', '.#.', '#..', '.#.', '..#'], '>': ['#..', '.#.', '..#', '.#.', '#..'],
    '/': ['..#', '..#', '.#.', '#..', '#..'], 'a': ['...', '##.', '.##', '#.#', '###'],
    'b': ['#..', '#..', '##.', '#.#', '##.'],
}
# 6 x 9 letters for the text buttons.
BIG = {
    'B': ['#####.', '##..##', '##..##', '#####.', '##..##', '##..##', '##..##', '#####.', '......'],
    'I': ['..####', '...##.', '...##.', '..##..', '..##..', '.##...', '.##...', '####..', '......'],
    'U': ['##..##', '##..##', '##..##', '##..##', '##..##', '##..##', '##..##', '.####.', '......'],
    'S': ['.####.', '##..##', '##....', '.###..', '...##.', '....##', '##..##', '.####.', '......'],
    'A': ['..##..', '.####.', '##..##', '##..##', '######', '##..##', '##..##', '##..##', '......'],
}


def big(c, x, y, ch, color):
    c.text(x, y, ch, color, BIG)


def lines(c, rows, color=K):
    """Text lines given as (x0, x1) per row pair, from y = 2."""
    for i, (x0, x1) in enumerate(rows):
        c.line(x0, 2 + i * 3, x1, 2 + i * 3, color)


def page(c, x0, y0, x1, y1):
    c.box(x0, y0, x1, y1, GR, W)
    c.line(x1 - 3, y0, x1, y0 + 3, GR)
    c.fill(x1 - 2, y0, x1, y0 + 2, 0)
    c.line(x1 - 3, y0, x1 - 3, y0 + 3, GR)
    c.line(x1 - 3, y0 + 3, x1, y0 + 3, GR)


def grid(c):
    c.box(1, 2, 14, 13, DK, W)
    c.fill(2, 3, 13, 5, LB)
    for x in (5, 10):
        c.line(x, 2, x, 13, DK)
    for y in (6, 10):
        c.line(1, y, 14, y, DK)


def plus_mark(c, x, y, color=GN):
    c.fill(x - 2, y, x + 2, y, color)
    c.fill(x, y - 2, x, y + 2, color)


def cross_mark(c, x, y, color=R):
    c.line(x - 2, y - 2, x + 2, y + 2, color)
    c.line(x - 2, y + 2, x + 2, y - 2, color)


def arrow(c, x0, x1, y, color, left):
    c.line(x0, y, x1, y, color)
    tip = x0 if left else x1
    step = 1 if left else -1
    for i in range(1, 4):
        c.set(tip + step * i, y - i, color)
        c.set(tip + step * i, y + i, color)


def face(c, cx, cy, r, skin, mouth, eyes=K):
    c.circle(cx, cy, r, DK, skin)
    cx, cy = int(cx), int(cy)
    c.fill(cx - 3, cy - 3, cx - 2, cy - 2, eyes)
    c.fill(cx + 2, cy - 3, cx + 3, cy - 2, eyes)
    if mouth == 'smile':
        for x in range(-4, 5):
            c.set(cx + x, cy + 3 + (1 if abs(x) < 3 else 0), K)
    elif mouth == 'sad':
        for x in range(-4, 5):
            c.set(cx + x, cy + 5 - (1 if abs(x) < 3 else 0), K)
    elif mouth == 'open':
        c.box(cx - 2, cy + 2, cx + 2, cy + 5, K, R)
    elif mouth == 'flat':
        c.line(cx - 3, cy + 4, cx + 3, cy + 4, K)
    elif mouth == 'tongue':
        c.line(cx - 3, cy + 3, cx + 3, cy + 3, K)
        c.fill(cx, cy + 4, cx + 2, cy + 5, R)
    elif mouth == 'wow':
        c.circle(cx, cy + 4, 1.5, K)


def icon(size=16):
    return Canvas(size, size)


def draw_all():
    img = {}

    def add(name, c):
        img[name] = c

    c = icon(); big(c, 5, 1, 'A', K); c.fill(1, 12, 14, 14, R); add('fgcolor', c)
    c = icon(); c.fill(1, 1, 14, 11, Y); big(c, 5, 2, 'A', K); c.fill(1, 12, 14, 14, Y); add('fbcolor', c)
    c = icon(); c.text(1, 2, 'a', K); c.text(10, 9, 'b', K); arrow(c, 3, 12, 12, B, False)
    c.line(5, 4, 12, 4, GR); add('replace', c)
    c = icon(); face(c, 7.5, 7.5, 7, Y, 'smile'); add('smiley', c)
    c = icon(); c.box(1, 2, 14, 13, DK, LB)
    for y in range(3, 13):
        for x in range(2, 14):
            if (x // 2 + y // 2) % 2:
                c.set(x, y, LG)
    add('bgpic', c)
    c = icon(); page(c, 3, 1, 12, 14); lines(c, [(5, 10)] * 4); c.fill(5, 11, 10, 12, B); add('file', c)
    c = icon()
    for x in range(1, 15, 2):
        c.set(x, 1, K); c.set(x, 14, K)
    for y in range(1, 15, 2):
        c.set(1, y, K); c.set(14, y, K)
    c.fill(4, 4, 11, 11, B); add('selectAll', c)
    c = icon(); c.line(4, 1, 10, 10, DK); c.line(11, 1, 5, 10, DK); c.circle(4, 12, 2.2, K); c.circle(11, 12, 2.2, K)
    add('cut', c)
    c = icon(); page(c, 1, 1, 9, 11); page(c, 6, 4, 14, 14); c.line(8, 9, 12, 9, GR)
    c.line(8, 11, 12, 11, GR); add('copy', c)
    c = icon(); c.box(2, 2, 12, 14, BR, O); c.fill(5, 1, 9, 3, GR); page(c, 6, 6, 14, 15); add('paste', c)
    c = icon(); c.line(3, 8, 9, 8, B); c.line(9, 8, 12, 11, B); c.line(12, 11, 12, 13, B)
    c.line(3, 8, 6, 5, B); c.line(3, 8, 6, 11, B); add('undo', c)
    c = icon(); c.line(12, 8, 6, 8, B); c.line(6, 8, 3, 11, B); c.line(3, 11, 3, 13, B)
    c.line(12, 8, 9, 5, B); c.line(12, 8, 9, 11, B); add('redo', c)
    c = icon(); grid(c); add('table', c)
    c = icon(); grid(c); c.fill(2, 7, 13, 9, Y); plus_mark(c, 12, 12); add('insertrow', c)
    c = icon(); grid(c); c.fill(2, 7, 13, 9, LG); cross_mark(c, 12, 12); add('deleterow', c)
    c = icon(); grid(c); c.fill(6, 3, 9, 12, Y); plus_mark(c, 12, 12); add('insertcolumn', c)
    c = icon(); grid(c); c.fill(6, 3, 9, 12, LG); cross_mark(c, 12, 12); add('deletecolumn', c)
    c = icon(18); c.box(1, 6, 9, 11, B); c.box(8, 6, 16, 11, B); c.box(2, 7, 8, 10, B); c.box(9, 7, 15, 10, B)
    add('wlink', c)
    c = icon(); c.box(0, 6, 6, 10, GR); c.box(9, 6, 15, 10, GR); cross_mark(c, 7, 3); add('unlink', c)
    c = icon(); c.box(1, 2, 14, 13, DK, LB); c.circle(10, 5, 1.5, Y, Y)
    for x in range(2, 14):
        top = 12 - int(4 * math.sin((x - 1) / 12 * math.pi))
        c.line(x, top, x, 12, GN)
    add('img', c)
    c = icon(); c.fill(1, 7, 14, 8, DK); c.line(1, 4, 8, 4, LG); c.line(1, 11, 10, 11, LG); add('hr', c)
    c = icon(); c.box(1, 1, 14, 14, DK, R); c.text(6, 5, 'f', W); add('swf', c)
    c = icon(); c.box(1, 2, 14, 13, DK, N)
    for y in range(4, 12):
        c.line(6, y, 6 + (4 - abs(y - 8)), y, W)  # play triangle
    add('wmv', c)
    c = icon(); c.circle(7.5, 7.5, 6.5, N, B); c.text(6, 5, 'r', W); add('rm', c)
    c = icon(); big(c, 5, 3, 'B', K); add('bold', c)
    c = icon(); big(c, 4, 3, 'I', K); add('italic', c)
    c = icon(); big(c, 5, 2, 'U', K); c.line(4, 13, 11, 13, K); add('underline', c)
    c = icon(); c.text(2, 8, 'x', K); c.text(7, 2, '2', B); add('superscript', c)
    c = icon(); c.text(2, 4, 'x', K); c.text(7, 10, '2', B); add('subscript', c)
    c = icon(); big(c, 5, 3, 'S', K); c.line(2, 7, 13, 7, R); add('strikethrough', c)
    c = icon(); big(c, 2, 2, 'A', K); c.fill(9, 9, 14, 14, LG); c.box(9, 9, 14, 14, R); cross_mark(c, 11, 11)
    add('removeformat', c)
    c = icon(); lines(c, [(1, 14), (1, 9), (1, 14), (1, 9), (1, 12)]); add('aleft', c)
    c = icon(); lines(c, [(1, 14), (4, 11), (1, 14), (4, 11), (3, 12)]); add('center', c)
    c = icon(); lines(c, [(1, 14), (6, 14), (1, 14), (6, 14), (3, 14)]); add('aright', c)
    c = icon()
    for i, d in enumerate('123'):
        c.text(1, 1 + i * 5, d, B)
        c.line(6, 3 + i * 5, 14, 3 + i * 5, K)
    add('numlist', c)
    c = icon()
    for i in range(3):
        c.fill(1, 2 + i * 5, 3, 4 + i * 5, B)
        c.line(6, 3 + i * 5, 14, 3 + i * 5, K)
    add('bullist', c)
    c = icon(); lines(c, [(1, 14), (7, 14), (7, 14), (7, 14), (1, 14)]); arrow(c, 1, 5, 8, B, True); add('outdent', c)
    c = icon(); lines(c, [(1, 14), (7, 14), (7, 14), (7, 14), (1, 14)]); arrow(c, 1, 5, 8, B, False); add('indent', c)
    c = icon(); c.box(1, 1, 14, 14, GR, LG)
    for x in (3, 7):
        c.fill(x, 4, x + 2, 6, N); c.line(x + 2, 7, x + 1, 9, N)
    add('quote', c)
    c = icon(); c.box(0, 2, 15, 13, GR, W); c.text(2, 5, '</>', P); add('code', c)
    c = icon(20); c.box(0, 4, 19, 15, GR, W); c.text(2, 7, 'abab', K); arrow(c, 2, 17, 2, R, True)
    add('marquee', c)
    c = icon(); c.text(1, 2, '<>', GR); c.line(4, 9, 14, 9, BR); c.fill(10, 7, 15, 12, O); c.line(10, 12, 15, 12, BR)
    add('cleancode', c)
    c = Canvas(6, 20); c.line(2, 1, 2, 18, GR); c.line(3, 1, 3, 18, W); add('separator', c)

    for name, label, draw in (('modeedit', 'EDIT', 'edit'), ('modecode', 'HTML', 'code'), ('modepreview', 'VIEW', 'view')):
        c = Canvas(48, 16)
        if draw == 'edit':
            c.line(2, 13, 11, 4, BR); c.line(3, 13, 12, 4, O); c.set(2, 14, K)
        elif draw == 'code':
            c.text(1, 5, '</>', P)
        else:
            c.circle(7, 8, 5, DK, W); c.circle(7, 8, 2, N, B)
        c.text(16, 5, label, K)
        add(name, c)

    c = icon(); c.box(1, 1, 14, 14, DK, W); c.fill(4, 7, 11, 8, K); add('minus', c)
    c = icon(); c.box(1, 1, 14, 14, DK, W); c.fill(4, 7, 11, 8, K); c.fill(7, 4, 8, 11, K); add('plus', c)

    faces = [(Y, 'smile'), (Y, 'open'), (Y, 'sad'), (Y, 'flat'), (Y, 'tongue'), (Y, 'wow'),
             (O, 'smile'), (O, 'open'), (LB, 'sad'), (LB, 'flat'), (LG, 'wow'), (R, 'tongue')]
    for i, (skin, mouth) in enumerate(faces, 1):
        c = Canvas(20, 20)
        face(c, 9.5, 9.5, 8.5, skin, mouth)
        add('emot/em%02d' % i, c)
    return img


# ---- GIF ----------------------------------------------------------------------

def lzw(pixels, min_size=4):
    """LZW codes for GIF, a clear code every few codes so the width never grows."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width = min_size + 1
    bits, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i, p in enumerate(pixels):
        if i % ((1 << width) - end - 3) == 0:
            put(clear)
        put(p)
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(c):
    pixels = [p for row in c.px for p in row]
    head = b'GIF89a' + struct.pack('<HHBBB', c.w, c.h, 0xF3, 0, 0)
    table = b''.join(bytes(rgb) for rgb in PALETTE)
    control = b'\x21\xF9\x04\x01\x00\x00\x00\x00'  # index 0 transparent
    image = b'\x2C' + struct.pack('<HHHHB', 0, 0, c.w, c.h, 0)
    data = lzw(pixels)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return head + table + control + image + b'\x04' + blocks + b'\x00\x3B'


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'webroot', 'Editor', 'images')
    for name, c in draw_all().items():
        path = os.path.join(root, name + '.gif')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(gif(c))
    return 0


if __name__ == '__main__':
    sys.exit(main())
