#!/usr/bin/env python3
"""Draws the images of the back end's file manager.

A file icon per kind of file (a page with a coloured band and a short label),
the closed folder, the back / forward / up buttons and the two buttons that
make the editing area smaller or larger. They are drawn from simple shapes
with the canvas and GIF writer of editor_icons.py and written into
webroot/admin/images/pic/ under the names the file manager uses.
Run: python3 scripts/file_icons.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_icons import B, BR, DG, DK, GN, GR, K, LB, O, P, R, SMALL, W, Y, Canvas, arrow, gif, page  # noqa: E402

LETTERS = dict(SMALL)
LETTERS.update({
    'B': ['##.', '#.#', '##.', '#.#', '##.'], 'C': ['.##', '#..', '#..', '#..', '.##'],
    'F': ['###', '#..', '##.', '#..', '#..'], 'G': ['.##', '#..', '#.#', '#.#', '.##'],
    'J': ['..#', '..#', '..#', '#.#', '.#.'], 'N': ['#.#', '###', '###', '###', '#.#'],
    'O': ['.#.', '#.#', '#.#', '#.#', '.#.'], 'P': ['##.', '#.#', '##.', '#..', '#..'],
    'R': ['##.', '#.#', '##.', '#.#', '#.#'], 'S': ['.##', '#..', '.#.', '..#', '##.'],
    'X': ['#.#', '#.#', '.#.', '#.#', '#.#'], 'Z': ['###', '..#', '.#.', '#..', '###'],
    '?': ['##.', '..#', '.#.', '...', '.#.'],
})

# Kind of file: (label, band colour).
FILES = {
    'asp': ('ASP', B), 'bmp': ('BMP', P), 'doc': ('DOC', B), 'exe': ('EXE', DK), 'gif': ('GIF', GN),
    'jpg': ('JPG', O), 'chm': ('CHM', Y), 'htm': ('HTM', LB), 'log': ('LOG', GR), 'mdb': ('MDB', BR),
    'swf': ('SWF', R), 'txt': ('TXT', GR), 'wav': ('WAV', DG), 'xls': ('XLS', GN), 'zip': ('ZIP', Y),
    'css': ('CSS', P), 'none': ('?', GR),
}


def file_icon(label, band):
    c = Canvas(16, 16)
    page(c, 2, 0, 13, 15)
    c.fill(3, 8, 12, 14, band)
    c.text(8 - (len(label) * 4 - 1) // 2, 9, label, W if band not in (Y, LB) else K, LETTERS)
    return c


def folder():
    c = Canvas(16, 16)
    c.box(1, 3, 6, 5, BR, Y)
    c.box(1, 5, 14, 13, BR, Y)
    c.line(2, 6, 13, 6, W)
    return c


def button(draw):
    c = Canvas(16, 16)
    c.box(0, 0, 15, 15, GR, W)
    draw(c)
    return c


def up(c):
    c.line(8, 3, 8, 12, B)
    for i in range(1, 4):
        c.set(8 - i, 3 + i, B)
        c.set(8 + i, 3 + i, B)


def smaller(c):
    c.fill(4, 7, 11, 8, R)


def larger(c):
    c.fill(4, 7, 11, 8, GN)
    c.fill(7, 4, 8, 11, GN)


def images():
    out = {name + '.gif': file_icon(*look) for name, look in FILES.items()}
    out['ClosedFolder.gif'] = folder()
    out['Btn_Backward.gif'] = button(lambda c: arrow(c, 3, 12, 7, B, True))
    out['Btn_Forward.gif'] = button(lambda c: arrow(c, 3, 12, 7, B, False))
    out['Btn_Up.gif'] = button(up)
    out['Btn_Smaller.gif'] = button(smaller)
    out['Btn_Larger.gif'] = button(larger)
    return out


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'webroot', 'admin', 'images', 'pic')
    os.makedirs(root, exist_ok=True)
    for name, canvas in images().items():
        with open(os.path.join(root, name), 'wb') as f:
            f.write(gif(canvas))
    return 0


if __name__ == '__main__':
    sys.exit(main())
