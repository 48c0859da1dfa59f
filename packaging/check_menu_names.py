#!/usr/bin/env python3
"""The menu's names in every Chinese locale, as the desktop looks them up:
GLib's locale fallback for the desktop entry (zh_SG, then zh), the same
fallback for the AppStream data. Simplified Chinese wherever the locale
writes it, Traditional in Taiwan and Hong Kong, English elsewhere.

    check_menu_names.py <desktop entry> <metainfo.xml>
"""

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SIMPLIFIED = "Moravel 小键盘练习"
TRADITIONAL = "Moravel 數字鍵盤練習"
EXPECTED = {
    "zh_CN": SIMPLIFIED, "zh_SG": SIMPLIFIED, "zh_MY": SIMPLIFIED,
    "zh_TW": TRADITIONAL, "zh_HK": TRADITIONAL,
    "en_US": "Moravel", "de_DE": "Moravel",
}
SEARCH_WORD = {SIMPLIFIED: "小键盘", TRADITIONAL: "數字鍵盤", "Moravel": "keypad"}

LOOKUP = """
import sys
from gi.repository import GLib
entry = GLib.KeyFile()
entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
print(entry.get_locale_string("Desktop Entry", "Name", None))
print(";".join(entry.get_locale_string_list("Desktop Entry", "Keywords", None)))
"""


def desktop_entry_lookup(path, locale):
    # A child of its own: GLib reads the language once per process.
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env["LANGUAGE"] = locale
    out = subprocess.run([sys.executable, "-c", LOOKUP, path], env=env, capture_output=True, text=True,
                         check=True, timeout=30).stdout.splitlines()
    return out[0], out[1].split(";")


def appstream_lookup(path, locale, element):
    """The element's text for the locale, by AppStream's fallback: the full
    locale, the language alone, then the untranslated text."""
    lang_attribute = "{http://www.w3.org/XML/1998/namespace}lang"
    texts = {node.get(lang_attribute): node.text for node in ElementTree.parse(path).getroot().findall(element)}
    for candidate in (locale, locale.split("_")[0], None):
        if candidate in texts:
            return texts[candidate]
    return None


def main():
    desktop, metainfo = sys.argv[1:3]
    failures = []
    for locale, name in EXPECTED.items():
        shown, keywords = desktop_entry_lookup(desktop, locale)
        if shown != name:
            failures.append(f"{locale}: the menu shows {shown!r}, not {name!r}")
        if SEARCH_WORD[name] not in keywords:
            failures.append(f"{locale}: a search for {SEARCH_WORD[name]} finds nothing ({keywords})")
        listed = appstream_lookup(metainfo, locale, "name")
        if listed != name:
            failures.append(f"{locale}: the software centre shows {listed!r}, not {name!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
