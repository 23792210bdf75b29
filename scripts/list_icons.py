#!/usr/bin/env python3
"""Draws the row icons of the back-end lists.

folder.gif marks an open row, istop.gif a pinned one, locks.gif a locked one,
jing.gif a recommended record and vip.gif a members-only one. They are drawn
here from simple shapes with the canvas and GIF writer of editor_icons.py and
written into webroot/admin/images/ at the sizes the lists give them.
Run: python3 scripts/list_icons.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_icons import B, BR, DK, GR, K, LG, O, R, SMALL, W, Y, Canvas, gif  # noqa: E402

LETTERS = dict(SMALL, P=['##.', '#.#', '##.', '#..', '#..'])


def folder():
    c = Canvas(16, 16)
    c.box(1, 3, 6, 5, BR, Y)       # tab
    c.box(1, 5, 14, 13, BR, Y)     # body
    c.line(2, 6, 13, 6, W)         # light edge
    return c


def pinned():
    c = Canvas(15, 17)
    c.circle(7, 4, 3.5, DK, R)     # head of the pin
    c.set(6, 3, W)
    c.fill(5, 8, 9, 9, DK)         # collar
    c.line(7, 10, 7, 16, GR)       # needle
    return c


def padlock():
    c = Canvas(16, 16)
    c.box(4, 1, 11, 8, DK)         # shackle
    c.box(5, 2, 10, 8, DK)
    c.box(2, 7, 13, 14, BR, O)     # body
    c.fill(7, 9, 8, 12, K)         # key hole
    return c


def inside(points, x, y):
    """Whether (x, y) lies inside the polygon (even-odd rule)."""
    hit = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def star():
    c = Canvas(18, 18)
    points = [(9, 0.5), (11.2, 6.5), (17.5, 6.8), (12.5, 10.8), (14.3, 17), (9, 13.4), (3.7, 17), (5.5, 10.8),
              (0.5, 6.8), (6.8, 6.5)]
    for y in range(18):
        for x in range(18):
            if inside(points, x + 0.5, y + 0.5):
                c.set(x, y, Y)
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        c.line(round(x0), round(y0), round(x1), round(y1), O)
    return c


def members():
    c = Canvas(16, 16)
    c.box(0, 3, 15, 11, BR, Y)
    c.text(2, 5, 'VIP', R, LETTERS)
    c.line(1, 12, 14, 12, LG)
    return c


ICONS = {'folder': folder, 'istop': pinned, 'locks': padlock, 'jing': star, 'vip': members}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'webroot', 'admin', 'images')
    os.makedirs(root, exist_ok=True)
    for name, draw in ICONS.items():
        with open(os.path.join(root, name + '.gif'), 'wb') as f:
            f.write(gif(draw()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
