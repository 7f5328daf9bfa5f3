#!/usr/bin/env python3
"""Draws the converter's program icon: a text sheet turning into a book.

The shapes below are drawn into sendaki.svg and, anti-aliased, into
sendaki-N.png for the sizes the desktop asks for. Run this script after
changing a shape (python3 resources/sendaki-draw-icon.py) and commit the
files. Only the standard library is used.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)
INK = '#1a2433'

# In a 64 × 64 box. ('rect', x, y, w, h, radius) or ('poly', [(x, y), ...]),
# then fill, stroke (or None) and stroke width.
SHAPES = [
    (('rect', 3, 3, 58, 58, 11), '#2b6cb0', None, 0),                 # tile
    (('poly', [(10, 8), (31, 8), (40, 17), (40, 48), (10, 48)]), '#ffffff', INK, 2),  # text sheet
    (('poly', [(31, 8), (31, 17), (40, 17)]), '#c9d3de', INK, 2),      # folded corner
    (('rect', 15, 22, 19, 3, 1.5), '#8a97a8', None, 0),                # lines of text
    (('rect', 15, 28, 21, 3, 1.5), '#8a97a8', None, 0),
    (('rect', 15, 34, 11, 3, 1.5), '#8a97a8', None, 0),
    (('rect', 15, 40, 9, 3, 1.5), '#8a97a8', None, 0),
    (('rect', 28, 26, 27, 31, 3), '#f2a93b', INK, 2),                  # the book
    (('rect', 28, 26, 7, 31, 3), '#c77a17', INK, 2),                   # its spine
    (('rect', 39, 32, 12, 7, 1.5), '#fff5e0', None, 0),                # its label
    (('rect', 36, 51, 17, 3, 1), '#ffffff', None, 0),                  # its pages
]


def rgba(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5)) + (255,)


def rect_distance(shape, x, y):
    _, rx, ry, w, h, r = shape
    qx = abs(x - (rx + w / 2)) - (w / 2 - r)
    qy = abs(y - (ry + h / 2)) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def poly_distance(shape, x, y):
    points = shape[1]
    best = float('inf')
    inside = False
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
        if (ay > y) != (by > y) and x < ax + (y - ay) * dx / dy:
            inside = not inside
    return -best if inside else best


def distance(shape, x, y):
    return rect_distance(shape, x, y) if shape[0] == 'rect' else poly_distance(shape, x, y)


def bounds(shape, margin):
    if shape[0] == 'rect':
        _, x, y, w, h, _ = shape
        return x - margin, y - margin, x + w + margin, y + h + margin
    xs = [p[0] for p in shape[1]]
    ys = [p[1] for p in shape[1]]
    return min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin


def over(dst, src, coverage):
    a = src[3] / 255 * coverage
    if a <= 0:
        return dst
    out_a = a + dst[3] / 255 * (1 - a)
    rgb = [(src[i] * a + dst[i] * dst[3] / 255 * (1 - a)) / out_a for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], out_a * 255)


def render(size):
    n = 8 if size <= 32 else 4
    scale = 64 / size
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for shape, fill, stroke, width in SHAPES:
        x0, y0, x1, y1 = bounds(shape, width)
        for py in range(max(0, int(y0 / scale)), min(size, int(math.ceil(y1 / scale)) + 1)):
            for px in range(max(0, int(x0 / scale)), min(size, int(math.ceil(x1 / scale)) + 1)):
                filled = stroked = 0
                for sy in range(n):
                    for sx in range(n):
                        d = distance(shape, (px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale)
                        if stroke and abs(d) <= width / 2:
                            stroked += 1
                        elif d <= 0:
                            filled += 1
                colour = pixels[py][px]
                colour = over(colour, rgba(fill), filled / (n * n))
                if stroke:
                    colour = over(colour, rgba(stroke), stroked / (n * n))
                pixels[py][px] = colour
    return pixels


def write_png(path, pixels):
    size = len(pixels)
    raw = b''.join(b'\0' + bytes(int(round(c)) for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


def write_svg(path):
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for shape, fill, stroke, width in SHAPES:
        paint = 'fill="%s"' % fill
        if stroke:
            paint += ' stroke="%s" stroke-width="%g" stroke-linejoin="round"' % (stroke, width)
        if shape[0] == 'rect':
            _, x, y, w, h, r = shape
            lines.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x, y, w, h, r, paint))
        else:
            points = ' '.join('%g,%g' % p for p in shape[1])
            lines.append('  <polygon points="%s" %s/>' % (points, paint))
    lines.append('</svg>')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    write_svg(os.path.join(HERE, 'sendaki.svg'))
    for size in SIZES:
        write_png(os.path.join(HERE, 'sendaki-%d.png' % size), render(size))
