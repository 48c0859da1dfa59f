#!/usr/bin/python3
"""Makes the clerical face that Moravel carries in its resources: one face of
a font collection cut down to the characters of a text file (and printable
ASCII) under a family name of its own, its outlines unchanged, with a notice in the font's
description of how and when it was changed, as the face's licence asks.

subset_font.py SOURCE.ttc FACE_INDEX OUTPUT.ttf CHARACTERS.txt...
"""

import datetime
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# A name of its own, so that the program always draws with the small cut even
# where the whole face is installed (which would map megabytes).
FAMILY = "Moravel Clerical"
POSTSCRIPT_NAME = "MoravelClerical"


def characters(paths):
    text = "".join(chr(c) for c in range(0x20, 0x7F))
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text += "".join(line.rstrip("\n") for line in f if not line.startswith("#"))
    return "".join(sorted(set(text)))


def rename(names):
    for record in names.names:
        if record.nameID in (1, 4, 16):  # family, full and typographic family names
            record.string = FAMILY
        elif record.nameID == 3:  # unique identifier
            record.string = f"{FAMILY}: cut by Moravel"
        elif record.nameID == 6:
            record.string = POSTSCRIPT_NAME


def main():
    source, index, output = sys.argv[1:4]
    font = TTFont(source, fontNumber=int(index))
    options = subset.Options()
    options.name_IDs = ["*"]  # the copyright and the licence text stay in the file
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=characters(sys.argv[4:]))
    subsetter.subset(font)

    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch else \
        datetime.datetime.now(datetime.timezone.utc)
    notice = (f"Changed on {when:%Y-%m-%d} by the build of Moravel (fontTools subsetter): only the glyphs of the "
              "characters Moravel sets in this face are kept, under the family name "
              f"{FAMILY}; their outlines are unchanged.")
    rename(font["name"])
    font["name"].setName(notice, 10, 3, 1, 0x409)
    font["name"].setName(notice, 10, 1, 0, 0)
    font.save(output)


if __name__ == "__main__":
    main()
