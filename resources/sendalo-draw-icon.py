#!/usr/bin/env python3
"""Draws the viewer's program icon for the larger sizes and as sendalo.svg.

The shapes below follow the hand-drawn 16 and 32 pixel icons of
sendalo-draw-images.py (a blue handheld dictionary with a text screen, the
syllable "가", a yellow bookmark and its pages), on a 64 x 64 box. They are
rasterised, anti-aliased, by the converter's icon script. Run this script
after changing a shape (python3 resources/sendalo-draw-icon.py) and commit
the files. Only the standard library is used.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (24, 48, 64, 128, 256)  # 16 and 32 are drawn pixel by pixel
INK = '#202028'
TEXT = '#202028'

SHAPES = [
    (('rect', 9, 46, 46, 12, 2), '#bec4cc', INK, 2),                   # pages
    (('rect', 8, 4, 48, 48, 4), '#265cb0', INK, 2),                    # the body
    (('rect', 14, 10, 36, 14, 1), '#ffffff', INK, 2),                  # screen
    (('rect', 18, 14, 8, 2, 0), TEXT, None, 0),                        # its text
    (('rect', 28, 14, 6, 2, 0), TEXT, None, 0),
    (('rect', 36, 14, 10, 2, 0), TEXT, None, 0),
    (('rect', 18, 18, 6, 2, 0), TEXT, None, 0),
    (('rect', 26, 18, 12, 2, 0), TEXT, None, 0),
    (('rect', 40, 18, 4, 2, 0), TEXT, None, 0),
    (('rect', 14, 28, 12, 3, 0), '#78aae6', None, 0),                  # the syllable
    (('poly', [(23, 28), (26, 28), (20, 42), (17, 42)]), '#78aae6', None, 0),
    (('rect', 28, 28, 4, 14, 0), '#78aae6', None, 0),
    (('rect', 32, 33, 4, 3, 0), '#78aae6', None, 0),
    (('poly', [(40, 26), (48, 26), (48, 46), (44, 42), (40, 46)]), '#f0be28', None, 0),  # bookmark
]


def converter_icon_script():
    found = importlib.util.spec_from_file_location('sendaki_draw_icon', os.path.join(HERE, 'sendaki-draw-icon.py'))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


if __name__ == '__main__':
    icon = converter_icon_script()
    icon.SHAPES = SHAPES  # its renderer and writers draw the shapes they are given here
    icon.write_svg(os.path.join(HERE, 'sendalo.svg'))
    for size in SIZES:
        icon.write_png(os.path.join(HERE, 'sendalo-icon-%d.png' % size), icon.render(size))
