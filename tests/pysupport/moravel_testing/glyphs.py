"""Glyphs that were not drawn, found in a picture of a window.

A character that no face at hand has is drawn as its face's .notdef glyph:
a hollow box, taller than wide, where the character should be (the faces
Moravel carries keep WenQuanYi Zen Hei's, 0.27 em by 0.67 em). boxes()
finds such boxes: a patch of ink whose outline is closed on all four sides
around an empty middle. Ink is what differs from the commonest colour of
its neighbourhood (tiles of 24 pixels), so text on any fill counts.

glyph_columns() gives the runs of inked columns of a text, to tell how many
glyphs a label shows and where.
"""

import collections

from .pictures import INK

TILE = 24


def ink_mask(rgb, width, height):
    """1 where a pixel differs from its tile's commonest colour, else 0."""
    mask = bytearray(width * height)
    for top in range(0, height, TILE):
        for left in range(0, width, TILE):
            rows = range(top, min(top + TILE, height))
            columns = range(left, min(left + TILE, width))
            tile = [(y * width + x) for y in rows for x in columns]
            colours = collections.Counter(rgb[3 * i:3 * i + 3] for i in tile)
            background = colours.most_common(1)[0][0]
            for i in tile:
                pixel = rgb[3 * i:3 * i + 3]
                if pixel != background and max(abs(a - b) for a, b in zip(pixel, background)) > INK:
                    mask[i] = 1
    return mask


def components(mask, width, height):
    """The bounding boxes (x0, y0, x1, y1, inclusive) of the 8-connected
    patches of ink."""
    seen = bytearray(len(mask))
    found = []
    for start, inked in enumerate(mask):
        if not inked or seen[start]:
            continue
        seen[start] = 1
        stack = [start]
        x0 = x1 = start % width
        y0 = y1 = start // width
        while stack:
            i = stack.pop()
            x, y = i % width, i // width
            x0, x1, y0, y1 = min(x0, x), max(x1, x), min(y0, y), max(y1, y)
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < width and 0 <= ny < height:
                        j = ny * width + nx
                        if mask[j] and not seen[j]:
                            seen[j] = 1
                            stack.append(j)
        found.append((x0, y0, x1, y1))
    return found


def hollow_box(mask, width, box):
    """Whether the patch is a .notdef box: at least 3 by 6 pixels, half as
    tall again as wide, its outline inked all round (a stroke of up to two
    pixels) and its middle empty."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0 + 1, y1 - y0 + 1
    if w < 3 or h < 6 or h > 80 or h < 1.5 * w:
        return False

    def ink(x, y):
        return mask[y * width + x]

    if not all((ink(x0, y) or ink(x0 + 1, y)) and (ink(x1, y) or ink(x1 - 1, y)) for y in range(y0, y1 + 1)):
        return False
    if not all((ink(x, y0) or ink(x, y0 + 1)) and (ink(x, y1) or ink(x, y1 - 1)) for x in range(x0, x1 + 1)):
        return False
    return not any(ink(x, y) for x in range(x0 + w // 3, x1 - w // 3 + 1) for y in range(y0 + h // 4, y1 - h // 4 + 1))


def boxes(rgb, width, height):
    """The .notdef boxes in a picture: [(x, y, width, height)]."""
    mask = ink_mask(rgb, width, height)
    return [(x0, y0, x1 - x0 + 1, y1 - y0 + 1) for x0, y0, x1, y1 in components(mask, width, height)
            if hollow_box(mask, width, (x0, y0, x1, y1))]


def glyph_columns(rgb, width, height):
    """The runs [(first, last)] of columns with ink, against the picture's
    commonest colour (a label on a plain face)."""
    background = collections.Counter(rgb[i:i + 3] for i in range(0, len(rgb), 3)).most_common(1)[0][0]
    inked = [any(max(abs(a - b) for a, b in zip(rgb[3 * (y * width + x):3 * (y * width + x) + 3], background)) > INK
                 for y in range(height)) for x in range(width)]
    runs = []
    for x, on in enumerate(inked):
        if on and (not runs or runs[-1][1] != x - 1):
            runs.append([x, x])
        elif on:
            runs[-1][1] = x
    return [tuple(run) for run in runs]
