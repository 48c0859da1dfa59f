"""Contrast of colours as WCAG 2 measures it (the 4.5:1 of readable text)."""

READABLE = 4.5


def luminance(rgb):
    """The relative luminance of an sRGB colour (0-255 a channel)."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)
