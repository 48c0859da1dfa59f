#!/usr/bin/python3
"""Rewrites .ui files in the layout Qt Designer saves them in (QXmlStreamWriter
with auto-formatting, indent 1): every element on a line of its own, one space
per level, an element with text only on one line, an empty one self-closed.
For a form edited by hand, so that Designer's next save changes nothing but
the edit. Comments are dropped, as Designer drops them; they are printed so
that they can go into the window's header.

    scripts/format-ui.py forms/*.ui
"""
import sys
import xml.dom.minidom as dom


def escape(text):
    # QXmlStreamWriter's escaping, in text and attributes alike.
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def write(node, depth, out, comments):
    pad = " " * depth
    attrs = "".join(f' {k}="{escape(v)}"' for k, v in node.attributes.items())
    kids = [c for c in node.childNodes]
    elements = [c for c in kids if c.nodeType == c.ELEMENT_NODE]
    for c in kids:
        if c.nodeType == c.COMMENT_NODE:
            comments.append(c.data)
    text = "".join(c.data for c in kids if c.nodeType in (c.TEXT_NODE, c.CDATA_SECTION_NODE))
    if elements:
        assert not text.strip(), f"mixed content in <{node.tagName}>"
        out.append(f"{pad}<{node.tagName}{attrs}>")
        for e in elements:
            write(e, depth + 1, out, comments)
        out.append(f"{pad}</{node.tagName}>")
    elif text:
        out.append(f"{pad}<{node.tagName}{attrs}>{escape(text)}</{node.tagName}>")
    else:
        out.append(f"{pad}<{node.tagName}{attrs}/>")


for path in sys.argv[1:]:
    document = dom.parse(path)
    out = ['<?xml version="1.0" encoding="UTF-8"?>']
    comments = []
    for c in document.childNodes:
        if c.nodeType == c.COMMENT_NODE:
            comments.append(c.data)
    write(document.documentElement, 0, out, comments)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    for c in comments:
        print(f"{path}: dropped comment: {c.strip()}")
