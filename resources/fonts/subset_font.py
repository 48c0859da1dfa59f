#!/usr/bin/python3
"""Makes a face that Moravel carries in its resources: one face of a font
collection cut down to the characters it sets in it, under a family name of
its own, its outlines and metrics unchanged, with a notice in the font's
description of how and when it was changed, as the faces' licences ask.

subset_font.py SOURCE.ttc FACE_INDEX OUTPUT.ttf FAMILY [--characters FILE...] [--texts-of FILE...]

--characters  files of characters (lines starting with # are not part of the text)
--texts-of    source files: every character outside ASCII in them
Printable ASCII is always kept.
"""

import argparse
import datetime
import os

from fontTools import subset
from fontTools.ttLib import TTFont


def characters(character_files, source_files):
    text = "".join(chr(c) for c in range(0x20, 0x7F))
    for path in character_files:
        with open(path, encoding="utf-8") as f:
            text += "".join(line.rstrip("\n") for line in f if not line.startswith("#"))
    for path in source_files:
        with open(path, encoding="utf-8") as f:
            text += "".join(c for c in f.read() if ord(c) > 0x7E)
    return "".join(sorted(set(text)))


def rename(names, family):
    # A name of its own, so that the program always draws with the small cut
    # even where the whole face is installed (which would map megabytes).
    for record in names.names:
        if record.nameID in (1, 4, 16):  # family, full and typographic family names
            record.string = family
        elif record.nameID == 3:  # unique identifier
            record.string = f"{family}: cut by Moravel"
        elif record.nameID == 6:
            record.string = family.replace(" ", "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("index", type=int)
    parser.add_argument("output")
    parser.add_argument("family")
    parser.add_argument("--characters", nargs="*", default=[])
    parser.add_argument("--texts-of", nargs="*", default=[])
    args = parser.parse_args()

    # The glyphs' boxes as the face has them: recomputed, some differ by a
    # unit, and FreeType would then set those glyphs a fraction of a pixel off.
    font = TTFont(args.source, fontNumber=args.index, recalcBBoxes=False)
    options = subset.Options()
    options.name_IDs = ["*"]  # the copyright and the licence text stay in the file
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=characters(args.characters, args.texts_of))
    subsetter.subset(font)

    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch else \
        datetime.datetime.now(datetime.timezone.utc)
    notice = (f"Changed on {when:%Y-%m-%d} by the build of Moravel (fontTools subsetter): only the glyphs of the "
              "characters Moravel sets in this face are kept, under the family name "
              f"{args.family}; their outlines and metrics are unchanged.")
    rename(font["name"], args.family)
    font["name"].setName(notice, 10, 3, 1, 0x409)
    font["name"].setName(notice, 10, 1, 0, 0)
    font.save(args.output)


if __name__ == "__main__":
    main()
