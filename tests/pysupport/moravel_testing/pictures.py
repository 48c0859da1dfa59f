"""The screen's pixels: grabbed from the X server, compared, saved."""

import collections
import os

from .waiting import DEFAULT_TIMEOUT, wait_for

# A channel's least difference from the background that counts as ink.
INK = 40


def grab(display_name, x, y, width, height):
    """RGB bytes of a screen area, read from the X server."""
    from Xlib import X, display

    screen = display.Display(display_name)
    try:
        image = screen.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        # 24-bit visuals come as 32-bit little-endian pixels: B, G, R, unused.
        data = image.data
        rgb = bytearray(width * height * 3)
        rgb[0::3] = data[2::4]
        rgb[1::3] = data[1::4]
        rgb[2::3] = data[0::4]
        return bytes(rgb)
    finally:
        screen.close()


def write_png(path, rgb, width, height):
    """Writes RGB bytes (as grab returns them) to path as a PNG."""
    from PIL import Image

    Image.frombytes("RGB", (width, height), rgb).save(path, "PNG")


def pixels(rgb):
    """RGB bytes as a list of (r, g, b)."""
    return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]


def background(rgb):
    """The commonest colour."""
    return collections.Counter(pixels(rgb)).most_common(1)[0][0]


def inked(rgb):
    """How many pixels differ from the commonest colour by more than INK in
    a channel."""
    ground = background(rgb)
    return sum(1 for p in pixels(rgb) if max(abs(a - b) for a, b in zip(p, ground)) > INK)


def red_pixels(rgb):
    """How many pixels are a strong red (the error flag's text)."""
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] > 180 and rgb[i + 1] < 80 and rgb[i + 2] < 80)


def painted(display_name, rect, what, timeout=DEFAULT_TIMEOUT, gap=0.15, changing=0.005):
    """Waits until a screen area shows a picture (more than one colour) that
    two looks gap seconds apart agree on, but for a few pixels (a text
    cursor's blink, a clock's new second: at most `changing` of the area),
    and returns it: a window drawn whole, not one still being painted."""
    from PIL import Image, ImageChops

    x, y, width, height = rect
    last = [None]

    def look():
        rgb = grab(display_name, x, y, width, height)
        picture = Image.frombytes("RGB", (width, height), rgb)
        previous, last[0] = last[0], picture
        if all(low == high for low, high in picture.getextrema()) or previous is None:
            return None
        differing = width * height - ImageChops.difference(previous, picture).convert("L").histogram()[0]
        return rgb if differing <= changing * width * height else None

    return wait_for(f"{what} painted", look, timeout=timeout, interval=gap)


def save(folder, name, display_name, rect):
    """Saves a screen area as folder/name.png, when a folder is named."""
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    x, y, width, height = rect
    write_png(os.path.join(folder, name + ".png"), grab(display_name, x, y, width, height), width, height)
