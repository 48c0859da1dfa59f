#!/usr/bin/env python3
"""The menu's names in every Chinese locale, as the desktop looks them up:
GLib's locale fallback for the desktop entry (zh_SG, then zh), the same
fallback for the AppStream data. Simplified Chinese wherever the locale
writes it, Traditional in Taiwan, Hong Kong and Macau, English elsewhere.

And what a person types into the desktop's search (GNOME's, which is GLib's
own: every word of the query must begin a word of the entry, and a run of
Chinese characters is one word) finds the program in each locale.

    check_menu_names.py <desktop entry> <metainfo.xml>
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SIMPLIFIED = "Moravel 小键盘练习"
TRADITIONAL = "Moravel 數字鍵盤練習"
EXPECTED = {
    "zh_CN": SIMPLIFIED, "zh_SG": SIMPLIFIED, "zh_MY": SIMPLIFIED,
    "zh_TW": TRADITIONAL, "zh_HK": TRADITIONAL, "zh_MO": TRADITIONAL,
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


# The searches people make, per script; each finds the program, except the
# last of each, which must not (a search that finds everything proves nothing).
SIMPLIFIED_QUERIES = ["键盘", "小键盘", "数字键盘", "数字小键盘", "数字", "打字", "打字练习", "练习", "盲打",
                      "打字 练习", "typing", "keypad", "numpad", "Moravel", "mora"]
TRADITIONAL_QUERIES = ["鍵盤", "小鍵盤", "數字鍵盤", "數字", "打字", "打字練習", "練習", "盲打", "typing", "keypad",
                       "numpad", "Moravel"]
ENGLISH_QUERIES = ["typing", "keypad", "numpad", "number pad", "numeric keypad", "touch typing", "tutor", "Moravel"]
NOT_FOUND = {SIMPLIFIED: "浏览器", TRADITIONAL: "瀏覽器", "Moravel": "browser"}
QUERIES = {SIMPLIFIED: SIMPLIFIED_QUERIES, TRADITIONAL: TRADITIONAL_QUERIES, "Moravel": ENGLISH_QUERIES}

SEARCH = """
import json, sys
from gi.repository import Gio
app_id = sys.argv[1]
found = {}
for query in json.loads(sys.argv[2]):
    ids = [i for group in Gio.DesktopAppInfo.search(query) for i in group]
    # As the desktop does with a result: the entry loads as a program to start.
    found[query] = app_id in ids and Gio.DesktopAppInfo.new(app_id) is not None
print(json.dumps(found))
"""


def search(desktop, locale, queries):
    """What GLib's desktop search finds for each query, with the entry
    installed in a data folder of a scratch home and the locale's language."""
    home = tempfile.mkdtemp(prefix="menu-search-")
    try:
        applications = os.path.join(home, "share", "applications")
        os.makedirs(applications)
        app_id = os.path.basename(desktop)
        shutil.copy(desktop, os.path.join(applications, app_id))
        # The entry's TryExec finds the program, as on a system where it is installed.
        bin_dir = os.path.join(home, "bin")
        os.mkdir(bin_dir)
        program = os.path.join(bin_dir, "moravel")
        with open(program, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(program, 0o755)
        env = {"HOME": home, "PATH": bin_dir + os.pathsep + "/usr/bin:/bin", "LANGUAGE": locale,
               "XDG_DATA_HOME": os.path.join(home, "data-home"), "XDG_DATA_DIRS": os.path.join(home, "share"),
               "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_CONFIG_DIRS": os.path.join(home, "config-dirs"),
               "XDG_CACHE_HOME": os.path.join(home, "cache")}
        out = subprocess.run([sys.executable, "-c", SEARCH, app_id, json.dumps(queries)], env=env,
                             capture_output=True, text=True, check=True, timeout=30).stdout
        return json.loads(out)
    finally:
        shutil.rmtree(home, ignore_errors=True)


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
        found = search(desktop, locale, QUERIES[name] + [NOT_FOUND[name]])
        failures += [f"{locale}: a search for {query!r} finds nothing" for query in QUERIES[name] if not found[query]]
        if found[NOT_FOUND[name]]:
            failures.append(f"{locale}: a search for {NOT_FOUND[name]!r} finds the program")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
