#!/usr/bin/env python3
"""Cuts Qt's own translations (qtbase_*.qm) down to the texts Moravel can show.

Windows has no system copy of them, so the program carries them; whole, they
are nearly 2 MB of the exe (compressed), almost all of it for classes this
build of Qt leaves out or the program never shows (file and print dialogs,
networking, SQL, ...). Kept are the contexts of what a person can meet in
Moravel's windows: the standard buttons, message boxes, the entry boxes' and
combo box's context menus, scroll bars, shortcuts, accessibility actions, the
command line's help and Qt's own start-up messages.

    trim_qt_translations.py LCONVERT OUT_DIR FILE.qm...

writes OUT_DIR/FILE.qm for each, through Qt's lconvert (.qm -> .ts, filtered,
-> .qm).
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

KEPT = {
    "QAbstractSpinBox", "QAccessibleActionInterface", "QApplication", "QComboBox", "QCommandLineParser",
    "QCoreApplication", "QDialog", "QDialogButtonBox", "QGuiApplication", "QLineEdit", "QMessageBox",
    "QPlatformTheme", "QScrollBar", "QShortcut", "QUnicodeControlCharacterMenu", "QWhatsThisAction", "QWidget",
    "QWidgetTextControl",
}


def trim(lconvert, source, target, scratch):
    full = os.path.join(scratch, "full.ts")
    kept = os.path.join(scratch, "kept.ts")
    subprocess.run([lconvert, "-i", source, "-o", full], check=True)
    tree = ET.parse(full)
    root = tree.getroot()
    for context in list(root.findall("context")):
        if context.findtext("name") not in KEPT:
            root.remove(context)
    tree.write(kept, encoding="utf-8", xml_declaration=True)
    subprocess.run([lconvert, "-i", kept, "-o", target], check=True)


def main():
    lconvert, out_dir, *sources = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for source in sources:
            trim(lconvert, source, os.path.join(out_dir, os.path.basename(source)), scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
